#pragma once

#include <glm/glm.hpp>

namespace kestro::engine {

enum class KeyName { Escape, Space, Return };

// The primary pointer (first touch or mouse button) and key presses. Hosts and tests set the
// state between frames; a key press is seen as down during the next frame only.
class Input {
public:
    bool PrimaryPointerDown() const { return pointerDown_; }
    glm::vec2 PrimaryPointerPosition() const { return pointerPosition_; }
    // The pointer is down on a canvas standing in the world (a panel) that takes touches: the
    // world behind it is not touched. On-screen controls leave the world under them touchable.
    bool PrimaryPointerOverWorldUi() const { return pointerOverWorldUi_; }
    bool KeyPressedThisFrame(KeyName key) const;

    void SetPointer(bool down, glm::vec2 position = {0.0f, 0.0f}) {
        pointerDown_ = down;
        pointerPosition_ = position;
    }
    // The pointer lifts without pressing what it was down on (a touch the system took back).
    void CancelPointer() {
        pointerDown_ = false;
        pointerCancelled_ = true;
    }
    void PressKey(KeyName key);
    // Called by the engine when a frame ends.
    void EndFrame();

private:
    bool pointerDown_ = false;
    bool pointerCancelled_ = false;
    bool pointerOverWorldUi_ = false;
    glm::vec2 pointerPosition_{0.0f};
    unsigned pendingKeys_ = 0;
    unsigned frameKeys_ = 0;
    friend class Engine;
    friend class UiPointer;
    void BeginFrame();
};

}  // namespace kestro::engine
