/*
 * Keeps key presses as one bit per key. Presses gather in pendingKeys_ until BeginFrame moves them
 * to frameKeys_, which queries read until EndFrame clears it.
 */
#include "kestro/platform/engine/input.h"

namespace kestro::engine {
namespace {

unsigned Bit(KeyName key) { return 1u << static_cast<unsigned>(key); }

}  // namespace

bool Input::KeyPressedThisFrame(KeyName key) const { return (frameKeys_ & Bit(key)) != 0; }

void Input::PressKey(KeyName key) { pendingKeys_ |= Bit(key); }

void Input::BeginFrame() {
    frameKeys_ = pendingKeys_;
    pendingKeys_ = 0;
}

void Input::EndFrame() { frameKeys_ = 0; }

}  // namespace kestro::engine
