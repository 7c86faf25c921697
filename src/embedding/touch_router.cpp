/*
 * Maps the host's touch numbers to actions and reduces a multi-touch stream to one pointer. Route
 * keeps a single piece of state, the id it follows: a down sets it, and that pointer's lift or a
 * cancel clears it. Events must arrive in order, since each answer depends on the id the previous
 * one left.
 */
#include "kestro/embedding/touch_router.h"

namespace kestro::embedding {

std::optional<TouchAction> TouchActionFromNumber(int number) {
    switch (number) {
        case 0: return TouchAction::Down;
        case 1: return TouchAction::Up;
        case 2: return TouchAction::Move;
        case 3: return TouchAction::Cancel;
        case 5: return TouchAction::PointerDown;
        case 6: return TouchAction::PointerUp;
        default: return std::nullopt;
    }
}

PointerChange TouchRouter::Route(TouchAction action, int pointerId) {
    if (action == TouchAction::Cancel) {
        const bool was = followed_.has_value();
        followed_.reset();
        return was ? PointerChange::Cancel : PointerChange::None;
    }
    // A first pointer down always starts a gesture, even when the last one's end never came.
    if (action == TouchAction::Down || (action == TouchAction::PointerDown && !followed_)) {
        followed_ = pointerId;
        return PointerChange::Down;
    }
    if (action == TouchAction::PointerDown) return PointerChange::None;
    // An empty followed_ differs from every id, so moves and lifts with nothing followed also end
    // here. With 0 and 1 down, once 0 lifts a move of 1 gives None: only a new down is taken up.
    if (followed_ != pointerId) return PointerChange::None;
    if (action == TouchAction::Move) return PointerChange::Move;
    followed_.reset();
    return PointerChange::Up;
}

}  // namespace kestro::embedding
