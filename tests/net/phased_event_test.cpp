/*
 * Checks the order in which a PhasedEvent runs its two groups, and what removing and adding
 * handlers does to a raise.
 */
#include "net/phased_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestro::test {

namespace {

TEST(PhasedEventTest, EarlyGroupRunsFirstEachGroupInTheOrderAdded) {
    PhasedEvent event;
    std::vector<std::string> calls;
    auto note = [&](std::string name) { return [&calls, name] { calls.push_back(name); }; };
    event.Add(note("a"));
    event.AddEarly(note("early1"));
    const auto removed = event.Add(note("b"));
    event.AddEarly(note("early2"));
    event.Add(note("a"));
    // Removal goes by the value Add returned, so a second try finds nothing and reports false.
    EXPECT_TRUE(event.Remove(removed));
    EXPECT_FALSE(event.Remove(removed));

    event.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"early1", "early2", "a", "a"}));
}

TEST(PhasedEventTest, HandlersAddedWhileRaisingWaitForTheNextRaise) {
    PhasedEvent event;
    int late = 0;
    // Even an early handler must not join the raise in progress.
    event.Add([&] { event.AddEarly([&] { ++late; }); });
    event.Invoke();
    EXPECT_EQ(late, 0);
    event.Invoke();
    EXPECT_EQ(late, 1);
}

}  // namespace

}  // namespace kestro::test
