#pragma once

#include <string>
#include <vector>

namespace kestro::test {

struct JavaRun {
    int exitCode = -1;
    std::string output;
};

// Runs a class of the Java player tests on the desktop JVM with this native library loaded as
// the door's library; arguments are quoted for the shell. Output and errors together.
JavaRun RunJavaPlayer(const std::string& library, const std::string& mainClass, const std::vector<std::string>& args);

// A command's standard output (for the binary tools).
std::string CommandOutput(const std::string& command);

}  // namespace kestro::test
