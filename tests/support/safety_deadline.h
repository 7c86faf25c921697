#pragma once

#include <chrono>

namespace kestro::test {

// How long a test waits for an event before it calls the wait a hang. Only a hang gets there:
// a machine loaded with twice its cores and several suites at once stays far below it.
inline constexpr std::chrono::seconds kSafetyDeadline{120};

}  // namespace kestro::test
