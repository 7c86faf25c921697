#include "platform/engine/input.h"

namespace kestro::engine {
namespace {

unsigned Bit(KeyCode key) { return 1u << static_cast<unsigned>(key); }

}  // namespace

bool Input::GetKeyDown(KeyCode key) const { return (frameKeys_ & Bit(key)) != 0; }

void Input::PressKey(KeyCode key) { pendingKeys_ |= Bit(key); }

void Input::BeginFrame() {
    frameKeys_ = pendingKeys_;
    pendingKeys_ = 0;
}

void Input::EndFrame() { frameKeys_ = 0; }

}  // namespace kestro::engine
