#pragma once

#include <functional>
#include <string>
#include <thread>

namespace kestro::engine {

// Starts `body` on `thread`. A thread that cannot start (no memory for its stack, the process's
// thread limit) fails the job it was for instead of ending the process: the reason is logged
// as "WHAT: cannot start a thread (REASON)" and returned; "" when the thread runs.
std::string StartThread(std::thread& thread, const std::string& what, std::function<void()> body);

}  // namespace kestro::engine
