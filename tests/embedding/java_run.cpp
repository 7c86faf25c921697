/*
 * Runs shell commands through popen and gathers their printed text and exit status into one
 * result, which the tests use to read binary tools and to start the Java player.
 */
#include "java_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace kestro::test {
namespace {

std::string Quoted(const std::string& text) {
    std::string out = "'";
    // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

JavaRun Run(const std::string& command) {
    JavaRun run;
    FILE* pipe = popen(command.c_str(), "r");
    // A pipe that cannot be opened leaves exitCode at -1 with empty output.
    if (!pipe) return run;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = pclose(pipe);
    // Death by a signal follows the shell's convention: signal 9 gives 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace

std::string CommandOutput(const std::string& command) { return Run(command).output; }

JavaRun RunJavaPlayer(const std::string& library, const std::string& mainClass, const std::vector<std::string>& args) {
    const std::string classPath = std::string(KESTRO_PLAYER_JAR) + ":" + KESTRO_SIMULATION_JAR + ":" +
                                  KESTRO_JAVA_CLASSES + ":" + KESTRO_PLAYER_TEST_CLASSES;
    std::string command = Quoted(KESTRO_JAVA) + " -Xrs -Dkestro.library=" + Quoted(library) + " -cp " +
                          Quoted(classPath) + " " + mainClass;
    for (const auto& arg : args) command += " " + Quoted(arg);
    return Run(command + " 2>&1");
}

}  // namespace kestro::test
