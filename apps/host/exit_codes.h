#pragma once

namespace kestro::host {

// What kestro-host's exit status means, for every command.
constexpr int kExitDone = 0;     // the run finished, or the document would be accepted
constexpr int kExitProblem = 1;  // the run or the document has a problem
constexpr int kExitUsage = 2;    // an unknown command or option, or a bad value

}  // namespace kestro::host
