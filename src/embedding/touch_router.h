#pragma once

#include <optional>

#include <glm/glm.hpp>

namespace kestro::embedding {

// A touch action numbered as Android's MotionEvent.getActionMasked() gives it.
enum class TouchAction { Down = 0, Up = 1, Move = 2, Cancel = 3, PointerDown = 5, PointerUp = 6 };

// The action for a number the host forwarded; empty for one that is not a touch action.
std::optional<TouchAction> TouchActionFromNumber(int number);

// What the module's one pointer does after a touch event.
enum class PointerChange { None, Down, Move, Up, Cancel };

// Follows the pointers of a gesture and gives the module the first one down: it moves with
// that pointer and lifts when it lifts; other pointers are ignored; a cancel lifts it pressing
// nothing. After it lifts, the next pointer down is followed.
class TouchRouter {
public:
    PointerChange Route(TouchAction action, int pointerId);

private:
    std::optional<int> followed_;
};

}  // namespace kestro::embedding
