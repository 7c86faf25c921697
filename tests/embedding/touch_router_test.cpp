/*
 * Feeds sequences of touch events to a router and checks which pointer change comes out of each.
 * The router reduces many fingers to one followed pointer, so its answer depends on the earlier
 * events of the gesture. A second test checks how the platform's action numbers become the action
 * type.
 */
#include "kestro/embedding/touch_router.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestro::test {

namespace {

using embedding::PointerChange;
using embedding::TouchAction;

// One step: the action and pointer id that go in, and the change that must come out.
struct Event {
    TouchAction action;
    int pointer;
    PointerChange expected;
};

struct Gesture {
    const char* name;
    std::vector<Event> events;
};

TEST(TouchRouter, FollowsTheFirstPointerOfEachGesture) {
    using A = TouchAction;
    using C = PointerChange;
    // Down belongs to the first finger of a gesture and PointerDown to a further one. Once the
    // followed finger lifts, those still down stay ignored: with 0 lifted, a move of 1 gives None,
    // but a new finger 2 is taken up. A fresh Down replaces a finger still followed, so the late
    // Up of 0 gives None and that of 4 counts.
    const Gesture gestures[] = {
        {"tap", {{A::Down, 7, C::Down}, {A::Up, 7, C::Up}}},
        {"drag", {{A::Down, 0, C::Down}, {A::Move, 0, C::Move}, {A::Move, 0, C::Move}, {A::Up, 0, C::Up}}},
        {"a second finger is ignored",
         {{A::Down, 0, C::Down},
          {A::PointerDown, 1, C::None},
          {A::Move, 1, C::None},
          {A::Move, 0, C::Move},
          {A::PointerUp, 1, C::None},
          {A::Up, 0, C::Up}}},
        {"the first finger lifts first",
         {{A::Down, 0, C::Down},
          {A::PointerDown, 1, C::None},
          {A::PointerUp, 0, C::Up},
          {A::Move, 1, C::None},
          {A::Up, 1, C::None}}},
        {"after the first lifts the next finger down is followed",
         {{A::Down, 0, C::Down},
          {A::PointerDown, 1, C::None},
          {A::PointerUp, 0, C::Up},
          {A::PointerDown, 2, C::Down},
          {A::PointerUp, 2, C::Up},
          {A::Up, 1, C::None}}},
        {"cancel lifts without a press", {{A::Down, 3, C::Down}, {A::Move, 3, C::Move}, {A::Cancel, 3, C::Cancel}}},
        {"cancel with nothing down", {{A::Cancel, 0, C::None}}},
        {"moves and ups of no gesture", {{A::Move, 0, C::None}, {A::Up, 0, C::None}}},
        {"a down whose gesture never ended starts a new one",
         {{A::Down, 0, C::Down}, {A::Down, 4, C::Down}, {A::Up, 0, C::None}, {A::Up, 4, C::Up}}},
    };
    for (const auto& gesture : gestures) {
        // The router remembers the followed pointer, so each gesture needs a new one.
        embedding::TouchRouter router;
        int step = 0;
        for (const auto& event : gesture.events)
            EXPECT_EQ(router.Route(event.action, event.pointer), event.expected) << gesture.name << ", step " << step++;
    }
}

TEST(TouchRouter, TakesMotionEventsActionNumbers) {
    // The known numbers are not contiguous: 4 lies between valid ones and must be rejected like 7
    // and -1, so a plain range check would not do.
    const struct {
        int number;
        std::optional<TouchAction> action;
    } table[] = {{0, TouchAction::Down},
                 {1, TouchAction::Up},
                 {2, TouchAction::Move},
                 {3, TouchAction::Cancel},
                 {5, TouchAction::PointerDown},
                 {6, TouchAction::PointerUp},
                 {4, std::nullopt},
                 {7, std::nullopt},
                 {-1, std::nullopt}};
    for (const auto& row : table) EXPECT_EQ(embedding::TouchActionFromNumber(row.number), row.action) << row.number;
}

}  // namespace

}  // namespace kestro::test
