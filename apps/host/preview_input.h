#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "host/scenario.h"
#include "kestro/backends/window/window_input.h"

namespace kestro::host {

// The page's input, gathered from the server's threads and taken by the frame loop once per
// frame, as the desktop window's input is.
class PreviewInput {
public:
    // A touch: down or up at frame pixels from the top left of a frame of that height.
    void Pointer(bool down, glm::vec2 fromTopLeft, int frameHeight);
    // The keys held now, by their names in the browser ("KeyW", "ArrowLeft").
    void HeldKeys(const std::vector<std::string>& codes);
    // A drag with the turning button, in pixels (y down, as the page measures).
    void Drag(glm::vec2 pixels);
    void Back();
    void Action(const ScenarioEvent& action);
    // Nothing held and nothing pending, for a new launch.
    void Reset();

    struct Frame {
        backends::window::WindowInput window;
        std::optional<glm::vec2> touched;  // a touch began at this point
        std::vector<ScenarioEvent> actions;
    };
    // What the coming frame gets. A press and its release never fall in one frame, so the
    // module sees every touch however quick the click.
    Frame Take();

private:
    struct PointerChange {
        bool down;
        glm::vec2 point;
    };
    std::mutex mutex_;
    std::deque<PointerChange> pointer_;
    bool down_ = false;
    glm::vec2 point_{0.0f};
    backends::window::CameraKeys keys_;
    glm::vec2 turn_{0.0f};
    int backs_ = 0;
    std::vector<ScenarioEvent> actions_;
};

}  // namespace kestro::host
