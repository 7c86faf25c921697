/*
 * Runs the host binary as a child process and checks what a caller at a shell would see: exit
 * status, standard output and standard error. Most tests go through RunHost, which sends the
 * child's two streams to files in a fresh temporary directory, waits for it and returns an
 * Outcome. The pipe test calls Spawn and Wait itself, because it must read output while the child
 * is still running. Two more tests hold the written command-line reference against the help text
 * and the manual page.
 */
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/storage/files.h"
#include "scenario_runs.h"
#include "support/test_world.h"

namespace kestro::test {

// kestro-host as a command: its options, exit status and output streams.
namespace {

using namespace scenario_runs;
namespace fs = std::filesystem;

struct Outcome {
    // Stays outside the 0 to 255 range of real exit codes, so a child that was killed by a signal
    // cannot pass for one that exited.
    int status = -1;
    std::string out;
    std::string err;
};

// Forks and returns the child's pid to the parent, who must reap it with Wait and still owns its
// copies of both descriptors. The child never returns from here: it becomes the host, or leaves
// with 127 when the exec fails, so it cannot run on into the tests.
pid_t Spawn(const std::vector<std::string>& args, int outFd, int errFd) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    // execv takes non-const pointers, hence the casts. They point into `args`, which stays valid
    // in the child because fork gave it its own copy of the memory.
    std::vector<char*> argv{const_cast<char*>(KESTRO_HOST_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(KESTRO_HOST_BINARY, argv.data());
    ::_exit(127);
}

// Blocks until the child ends. The exit code may be read only after a normal exit; a death by
// signal gives -1, and a host that could not be started shows up as 127.
int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Files are used instead of pipes because nobody reads until the child has ended: a full pipe
// would block the child while Wait blocks the parent.
Outcome RunHost(const std::vector<std::string>& args) {
    kestro::test::TempDir dir;
    const auto outFile = dir.path() / "stdout", errFile = dir.path() / "stderr";
    const int outFd = ::open(outFile.c_str(), O_WRONLY | O_CREAT, 0600);
    const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT, 0600);
    Outcome outcome;
    outcome.status = Wait(Spawn(args, outFd, errFd));
    ::close(outFd);
    ::close(errFd);
    // A file that cannot be read counts as empty output, the same as a child that printed nothing.
    outcome.out = platform::ReadTextFile(outFile).value_or("");
    outcome.err = platform::ReadTextFile(errFile).value_or("");
    return outcome;
}

// A scenario that starts the portal and stops after `until` seconds.
fs::path ShortScenario(const kestro::test::TempDir& dir, double until) {
    const auto file = dir.path() / "short.json";
    // std::to_string writes 0.5 as 0.500000, still a valid JSON number. `${server}` goes into the
    // file literally, as plain text to C++. The file name is fixed, so a second call in the same
    // directory replaces the first scenario.
    EXPECT_TRUE(platform::WriteTextFileAtomic(
        file, R"({"content": ")" + Source("content").string() + R"(", "until": )" + std::to_string(until) +
                  R"(, "launch_keys": {"scene_id": 1, "kestro_config": "${server}/portal/config.json"}})"));
    return file;
}

TEST(HostCommand, HelpVersionAndUsageErrorsExitAsDocumented) {
    // Status 0 is for help and version, 2 for a command line that is refused, and 1 for a
    // well-formed command that fails in its work, such as the unreadable scenario in the last row.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* out;  // must appear on stdout ("" for nothing)
        const char* err;  // must appear on stderr ("" for nothing)
    } cases[] = {
        {{"--help"}, 0, "Usage: kestro-host [OPTIONS] SUBCOMMAND", ""},
        {{"run", "--help"}, 0, "--port", ""},
        {{"run", "scenario.json", "--help"}, 0, "--render", ""},
        {{"controls", "--help"}, 0, "Usage: kestro-host controls", ""},
        {{"validate", "--help"}, 0, "--online", ""},
        {{"schema", "--help"}, 0, "--table", ""},
        {{"--version"}, 0, "kestro-host 0.", ""},
        {{}, 2, "", "A subcommand is required"},
        {{"replay"}, 2, "", "replay"},
        {{"run", "scenario.json", "--fast"}, 2, "", "--fast"},
        {{"run", "scenario.json", "--port", "70000"}, 2, "", "70000"},
        {{"run", "scenario.json", "--port", "-1"}, 2, "", "--port"},
        {{"run", "scenario.json", "--port", "eighty"}, 2, "", "eighty"},
        {{"run", "scenario.json", "--render", "vulkan"}, 2, "", "vulkan"},
        {{"run"}, 2, "", "scenario is required"},
        {{"controls", "lobby"}, 2, "", "lobby"},
        {{"validate", "doc.json", "--kind", "poster"}, 2, "", "poster"},
        {{"schema", "--kind", "poster"}, 2, "", "poster"},
        {{"run", "/nonexistent/scenario.json"}, 1, "", "cannot read /nonexistent/scenario.json"},
    };
    for (const auto& c : cases) {
        // Names the arguments of the failing row, since all rows share the same checks.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto outcome = RunHost(c.args);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        // The empty expectation is the strict one: that stream must hold nothing at all. So a
        // usage error may not print on stdout, and help may not print on stderr.
        if (*c.out) EXPECT_NE(outcome.out.find(c.out), std::string::npos) << outcome.out;
        else EXPECT_EQ(outcome.out, "");
        if (*c.err) EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
        else EXPECT_EQ(outcome.err, "");
    }
}

// The options a text names: "--port", "--content-port".
std::set<std::string> OptionsIn(const std::string& text) {
    // A lower-case letter must follow the two dashes, so a ruled line of dashes names no option,
    // and "--port 21700" yields just "--port". Static, so the pattern is compiled once.
    static const std::regex option(R"(--[a-z][a-z-]*)");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    // Dropped on both sides of the comparison, as both texts pass through here, so a synopsis need
    // not list it.
    found.erase("--help");
    return found;
}

// A command's synopsis in docs/command-line.md: its line in the first code block and the lines
// that continue it (indented).
std::string Synopsis(const std::string& reference, const std::string& command) {
    // Matches three backticks directly followed by a newline, so the opening fence must carry no
    // language tag. The 4 added below skips exactly those characters.
    const auto block = reference.find("```\n");
    const auto end = reference.find("```", block + 4);
    std::istringstream lines(reference.substr(block + 4, end - block - 4));
    std::string line, synopsis;
    bool inside = false;
    while (std::getline(lines, line)) {
        // Only a line that starts with the program's name changes the state; other lines keep it.
        // For "run", the line "kestro-host run ..." switches it on, an indented line after it is
        // kept, and "kestro-host preview ..." switches it off. The space after the command stops a
        // longer name with the same beginning from matching.
        if (line.starts_with("kestro-host ")) inside = line.starts_with("kestro-host " + command + " ");
        if (inside) synopsis += line + "\n";
    }
    return synopsis;
}

TEST(HostCommand, TheCommandLineReferenceNamesEveryOptionOfEveryCommandAndNoOther) {
    const std::string reference = platform::ReadTextFile(Source("docs/command-line.md")).value_or("");
    // A missing file reads as empty text, so it is caught here before the loop reports every
    // command.
    ASSERT_FALSE(reference.empty());
    for (const std::string command : {"run", "preview", "controls", "validate", "schema"}) {
        SCOPED_TRACE(command);
        const auto help = RunHost({command, "--help"});
        ASSERT_EQ(help.status, 0);
        const std::string synopsis = Synopsis(reference, command);
        ASSERT_FALSE(synopsis.empty()) << "no synopsis line";
        // Equal sets work in both directions: an option missing from the synopsis fails, and so
        // does one the help no longer prints.
        EXPECT_EQ(OptionsIn(synopsis), OptionsIn(help.out)) << synopsis << help.out;
        // A synopsis line alone is not enough; each option must also appear after a backtick. No
        // closing backtick is required, so an option quoted together with its value counts.
        for (const auto& option : OptionsIn(help.out))
            EXPECT_NE(reference.find("`" + option), std::string::npos) << option << " is never described";
    }
}

TEST(HostCommand, TheManualPageCarriesTheReferencesEnvironmentExitStatusAndExamples) {
    const std::string page = platform::ReadTextFile(KESTRO_MAN_PAGE).value_or("");
    const std::string reference = platform::ReadTextFile(Source("docs/command-line.md")).value_or("");
    // The second heading is quoted in the page source because it contains a space.
    for (const char* section : {".SH ENVIRONMENT", ".SH \"EXIT STATUS\"", ".SH EXAMPLES"})
        EXPECT_NE(page.find(section), std::string::npos) << section;
    // Each term is looked up in both texts, so changing it in just one of them fails.
    for (const char* term : {"KESTRO_CA_BUNDLE", "SSL_CERT_DIR", "kestro-host preview content --port 21700"}) {
        EXPECT_NE(reference.find(term), std::string::npos) << term;
        EXPECT_NE(page.find(term), std::string::npos) << term;
    }
}

TEST(HostCommand, ValidateJudgesPicturesByTheLimitInTheEnvironment) {
    kestro::test::TempDir dir;
    // Forty pixels a side is above the limit of 32 set further down, yet small enough to pass
    // without it.
    engine::Texture picture(40, 40);
    std::fill(picture.pixels().begin(), picture.pixels().end(), 255);
    fs::create_directories(dir.path() / "content");
    ASSERT_TRUE(platform::WriteFileAtomic(dir.path() / "content/big.png", backends::graphics::EncodePng(picture)));
    const auto document = dir.path() / "markers.json";
    ASSERT_TRUE(platform::WriteTextFileAtomic(
        document, R"({"data": [{"marker_name": "m", "marker_url": "https://pages.example/page.jpg",
            "trackable_type": "IMAGE", "ar_image_url": "${server}/big.png"}]})"));
    const std::vector<std::string> args{"validate", document.string(), "--kind",
                                        "markers",  "--content",       (dir.path() / "content").string()};
    // The same arguments pass first without the variable, which ties the later failure to the
    // limit and not to the document.
    EXPECT_EQ(RunHost(args).status, 0);
    ::setenv("KESTRO_IMAGE_MAX_SIDE", "32", 1);
    // The child inherits the variable through fork and exec. It is unset right after the run,
    // before any check, so later tests in this process do not see it.
    const auto limited = RunHost(args);
    ::unsetenv("KESTRO_IMAGE_MAX_SIDE");
    EXPECT_EQ(limited.status, 1) << limited.out;
    EXPECT_NE(limited.out.find("is 40x40 pixels, over the module's limit of 32 pixels a side (setting image_max_side)"),
              std::string::npos)
        << limited.out;
}

TEST(HostCommand, APortInUseIsAnErrorAndPortZeroTakesAnyFreeOne) {
    kestro::test::TempDir dir;
    const auto scenario = ShortScenario(dir, 0.5).string();
    const int port = PortOfItsOwn();
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The port has to be held before the host starts, or the run below would simply get it.
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);

    const auto taken = RunHost(
        {"run", scenario, "--out", (dir.path() / "taken").string(), "--port", std::to_string(port)});
    EXPECT_EQ(taken.status, 1);
    EXPECT_NE(taken.err.find("port " + std::to_string(port) + " on 127.0.0.1 is in use"), std::string::npos)
        << taken.err;
    // Besides failing, the host must not fall back to another port.
    EXPECT_EQ(taken.out.find("Content server"), std::string::npos) << "nothing was served on another port";
    ::close(holder);

    // Port 0 leaves the choice to the system, so the check below stops at the colon before the
    // number.
    const auto any = RunHost({"run", scenario, "--out", (dir.path() / "any").string(), "--port", "0"});
    EXPECT_EQ(any.status, 0) << any.err;
    EXPECT_NE(any.out.find("Content server https://127.0.0.1:"), std::string::npos) << any.out;
}

TEST(HostCommand, TheAccountReachesAPipeLineByLineWhileTheRunGoesOn) {
    kestro::test::TempDir dir;
    // Paced by the clock, the run lasts two seconds; its first line must arrive before the end.
    const auto scenario = ShortScenario(dir, 2.0).string();
    // The parent has to close its write end after Spawn: while any copy stays open, the reads
    // below never see the end of the output.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int quiet = ::open("/dev/null", O_WRONLY);
    const pid_t pid = Spawn({"run", scenario, "--out", (dir.path() / "out").string(), "--port", "0", "--realtime"},
                            fds[1], quiet);
    ::close(fds[1]);
    ::close(quiet);
    // Read a byte at a time, so that nothing after the first newline is taken and the rest stays
    // in the pipe.
    std::string first;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') first += c;
    int status = 0;
    // With WNOHANG, 0 means the child is still running. Its pid would mean it had already ended,
    // and been reaped by this very call.
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the first line arrived only once the run had ended";
    EXPECT_TRUE(first.starts_with("Content server https://127.0.0.1:")) << first;
    // Emptied before the final Wait, as a host blocked on a full pipe would never exit.
    std::string rest;
    while (::read(fds[0], &c, 1) == 1) rest += c;
    ::close(fds[0]);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_NE(rest.find("summary: "), std::string::npos) << rest;
}

}  // namespace

}  // namespace kestro::test
