#include "host/preview_input.h"

#include <algorithm>

namespace kestro::host {

void PreviewInput::Pointer(bool down, glm::vec2 fromTopLeft, int frameHeight) {
    std::lock_guard lock(mutex_);
    // Flips y to count from the bottom: in a frame 960 high, a touch 100 below the top is stored
    // as 860.
    pointer_.push_back({down, {fromTopLeft.x, static_cast<float>(frameHeight) - fromTopLeft.y}});
}

void PreviewInput::HeldKeys(const std::vector<std::string>& codes) {
    auto held = [&](const char* code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    backends::window::CameraKeys keys;
    keys.forward = held("KeyW");
    keys.backward = held("KeyS");
    keys.left = held("KeyA");
    keys.right = held("KeyD");
    keys.down = held("KeyQ");
    keys.up = held("KeyE");
    keys.turnLeft = held("ArrowLeft");
    keys.turnRight = held("ArrowRight");
    keys.lookUp = held("ArrowUp");
    keys.lookDown = held("ArrowDown");
    std::lock_guard lock(mutex_);
    keys_ = keys;
}

void PreviewInput::Drag(glm::vec2 pixels) {
    std::lock_guard lock(mutex_);
    turn_ += glm::vec2(pixels.x, -pixels.y) * backends::window::kTurnDegreesPerPixel;
}

void PreviewInput::Back() {
    std::lock_guard lock(mutex_);
    ++backs_;
}

void PreviewInput::Action(const ScenarioEvent& action) {
    std::lock_guard lock(mutex_);
    actions_.push_back(action);
}

void PreviewInput::Reset() {
    std::lock_guard lock(mutex_);
    pointer_.clear();
    down_ = false;
    keys_ = {};
    turn_ = glm::vec2(0.0f);
    backs_ = 0;
    actions_.clear();
}

PreviewInput::Frame PreviewInput::Take() {
    std::lock_guard lock(mutex_);
    Frame frame;
    // Moves apply together; the first change of state ends what this frame takes.
    while (!pointer_.empty()) {
        const PointerChange change = pointer_.front();
        pointer_.pop_front();
        const bool changed = change.down != down_;
        down_ = change.down;
        point_ = change.point;
        if (changed && down_) frame.touched = point_;
        if (changed) break;
    }
    frame.window.pointerDown = down_;
    frame.window.pointer = point_;
    backends::window::AddCameraKeys(frame.window, keys_);
    frame.window.turn += turn_;
    turn_ = glm::vec2(0.0f);
    if (backs_ > 0) {
        frame.window.back = true;
        --backs_;
    }
    frame.actions.swap(actions_);
    return frame;
}

}  // namespace kestro::host
