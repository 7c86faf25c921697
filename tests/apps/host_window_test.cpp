#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/engine/texture.h"
#include "kestro/platform/storage/files.h"
#include "scenario_runs.h"
#include "support/test_world.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace kestro::test {

// The live window on a real X server: Xvfb, input through the server, a screenshot with xwd.
namespace {

using namespace scenario_runs;
namespace fs = std::filesystem;

// Looks in three fixed directories, in this order, and does not consult PATH.
std::optional<fs::path> FindProgram(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
        if (fs::exists(fs::path(dir) / name)) return fs::path(dir) / name;
    return std::nullopt;
}

// An Xvfb of the test's own on a display it picks itself (-displayfd), stopped at the end.
class OwnXServer {
public:
    // Blocks until Xvfb has written its display number to the pipe, so once the constructor
    // returns with a display, clients can connect. If the program cannot start, the child's exit
    // closes the pipe, the read ends with nothing, and display() stays empty for the caller to
    // check.
    explicit OwnXServer(const fs::path& xvfb) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            // The write end keeps its number across exec, so it can be passed to Xvfb as text.
            const std::string fd = std::to_string(fds[1]);
            ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x1000x24", "-nolisten", "tcp",
                    nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        // A number such as 99 becomes ":99", the form that DISPLAY and XOpenDisplay take.
        if (!number.empty()) display_ = ":" + number;
    }
    ~OwnXServer() {
        // The guard matters because kill with -1 addresses every process the user may signal, and
        // with 0 the whole process group. Waiting after the signal leaves no zombie behind.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The top-level window with this name, searched below root.
Window FindWindow(Display* x, Window under, const std::string& name) {
    char* title = nullptr;
    // Depth first: the window itself is tested before its children, and 0 means no match below it.
    // Xlib allocates the title and the child list, so both are handed back with XFree.
    if (XFetchName(x, under, &title) && title) {
        const bool match = name == title;
        XFree(title);
        if (match) return under;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(x, children[i], name);
    if (children) XFree(children);
    return found;
}

// Builds the value from the highest byte down: 00 00 01 02 gives 258. The caller must make sure
// that four bytes exist from this offset.
std::uint32_t Big32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
}

// Decodes the window dump xwd writes (header and colour map most significant byte first,
// pixels in the dump's own byte order) of a true-colour window into an RGB picture.
std::optional<engine::Texture> ReadXwd(const std::string& bytes, std::string* error) {
    if (bytes.size() < 100) return (*error = "too short for an xwd header", std::nullopt);
    // Header fields are 32-bit words counted from 0. The highest one read is 19, at bytes 76 to
    // 79, which the length check above covers.
    const auto field = [&](int index) { return Big32(bytes, static_cast<std::size_t>(index) * 4); };
    const std::uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5);
    const std::uint32_t byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
    const std::uint32_t masks[3] = {field(14), field(15), field(16)};
    const std::uint32_t colours = field(19);
    // Only version 7 dumps in ZPixmap format (2) with three or four bytes a pixel go on; the loops
    // below rely on that layout.
    if (field(1) != 7 || format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24))
        return (*error = "not a true-colour xwd dump", std::nullopt);
    // The colour map lies between header and pixels at 12 bytes an entry. A header of 104 bytes
    // with 256 entries puts the first pixel at 104 + 3072 = 3176.
    const std::size_t pixelsAt = headerSize + static_cast<std::size_t>(colours) * 12;
    if (bytes.size() < pixelsAt + static_cast<std::size_t>(bytesPerLine) * height)
        return (*error = "the pixels are cut short", std::nullopt);
    engine::Texture picture(static_cast<int>(width), static_cast<int>(height), engine::TextureFormat::RGB24);
    const std::size_t step = bitsPerPixel / 8;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows are found by the dump's own line length, not by width times step, because lines
            // may be padded at the end.
            const std::size_t at = pixelsAt + static_cast<std::size_t>(y) * bytesPerLine + x * step;
            std::uint32_t pixel = 0;
            for (std::size_t b = 0; b < step; ++b) {
                const auto byte = static_cast<std::uint8_t>(bytes[at + b]);
                // Bytes 10 20 30 (hex) become 302010 when the order is 0, the first byte being the
                // lowest. Otherwise this line adds nothing and the next one shifts them in as
                // 102030.
                pixel |= byteOrder == 0 ? static_cast<std::uint32_t>(byte) << (8 * b) : 0;
                if (byteOrder != 0) pixel = (pixel << 8) | byte;
            }
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t mask = masks[c];
                // The mask's lowest set bit gives the shift, and what remains is the channel's
                // largest value, scaled to 255. Mask ff0000 leaves 0 to 255 unchanged; a ten-bit
                // mask has 1023 on top, so 512 becomes 127. An empty mask gives 0 and avoids
                // dividing by zero.
                const int shift = mask ? __builtin_ctz(mask) : 0;
                const std::uint32_t top = mask >> shift;
                const std::uint32_t value = top ? ((pixel & mask) >> shift) * 255 / top : 0;
                picture.pixels()[(static_cast<std::size_t>(y) * width + x) * 3 + c] = static_cast<std::uint8_t>(value);
            }
        }
    return picture;
}

// Mean difference per channel, 0 to 255; the largest value when the sizes differ.
double MeanDifference(const engine::Texture& a, const engine::Texture& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 255.0;
    double sum = 0.0;
    const std::size_t pixels = static_cast<std::size_t>(a.width()) * a.height();
    for (std::size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c)
            sum += std::abs(static_cast<int>(a.pixels()[i * a.channels() + c]) -
                            static_cast<int>(b.pixels()[i * b.channels() + c]));
    return sum / static_cast<double>(pixels * 3);
}

// Lines of the host's account as they come, read from a pipe.
class AccountReader {
public:
    explicit AccountReader(int fd) : fd_(fd) {}
    // Reads until a line matches; false when the account ended first.
    bool Until(const std::regex& pattern, std::string* line = nullptr) {
        std::string current;
        char c = 0;
        while (::read(fd_, &c, 1) == 1) {
            if (c != '\n') {
                current += c;
                continue;
            }
            all_ += current + "\n";
            if (std::regex_search(current, pattern)) {
                if (line) *line = current;
                return true;
            }
            current.clear();
        }
        return false;
    }
    // Reads to the end of the account.
    void Drain() {
        while (Until(std::regex("$^"))) {}
    }
    const std::string& all() const { return all_; }

private:
    int fd_;
    std::string all_;
};

// Dumps the window with xwd and reads the dump.
std::optional<engine::Texture> DumpWindow(const std::string& display, const fs::path& xwd, Window window,
                                          const fs::path& dump, std::string* error) {
    const std::string command = "DISPLAY=" + display + " " + xwd.string() + " -silent -id " + std::to_string(window) +
                                " -out " + dump.string();
    if (std::system(command.c_str()) != 0) return (*error = "failed: " + command, std::nullopt);
    return ReadXwd(platform::ReadTextFile(dump).value_or(""), error);
}

// The smallest difference between the picture and the shots written so far (one being written
// does not read yet and is left for the next look).
double NearestShot(const engine::Texture& picture, const fs::path& frames) {
    double best = std::numeric_limits<double>::max();
    std::error_code ec;
    for (const auto& shot : fs::directory_iterator(frames, ec)) {
        std::string error;
        if (auto frame = backends::graphics::LoadImageFile(shot.path(), &error))
            best = std::min(best, MeanDifference(picture, *frame));
    }
    return best;
}

// Asks the window to close, as a window manager does when its close button is pressed.
void AskToClose(Display* x, Window window) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &close);
    XFlush(x);
}

TEST(HostWindow, ShowsTheDrawnModuleOnAnXServerAndTakesItsTouches) {
    const auto xvfb = FindProgram("Xvfb");
    const auto xwd = FindProgram("xwd");
    if (!xvfb || !xwd) GTEST_SKIP() << "Xvfb or xwd is not installed (scripts/bootstrap installs xvfb and x11-apps)";
    OwnXServer server(*xvfb);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

    kestro::test::TempDir dir;
    const auto scenario = dir.path() / "window.json";
    // The portal's onboarding, drawn at a size that fits the display, with a shot every half
    // second to hold the window's picture against. The test closes the window; `until` only
    // ends a run whose window never closes.
    std::string shots;
    for (int i = 6; i <= 240; ++i) shots += (shots.empty() ? "" : ", ") + std::to_string(i * 0.5);
    ASSERT_TRUE(platform::WriteTextFileAtomic(
        scenario, R"({"content": ")" + Source("content").string() +
                      R"(", "screen": [540, 960], "until": 120, "shots": [)" + shots +
                      R"(], "launch_keys": {"scene_id": 1, "kestro_config": "${server}/portal/config.json"}})"));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t host = ::fork();
    if (host == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::setenv("DISPLAY", server.display().c_str(), 1);
        const std::string out = (dir.path() / "out").string();
        ::execl(KESTRO_HOST_BINARY, "kestro-host", "run", scenario.c_str(), "--render", "gl", "--window", "--realtime",
                "--port", "0", "--out", out.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(fds[1]);
    AccountReader account(fds[0]);
    const bool onboarding = account.Until(std::regex("phase: onboarding"));

    Display* x = XOpenDisplay(server.display().c_str());
    ASSERT_NE(x, nullptr);
    const Window window = FindWindow(x, DefaultRootWindow(x), "Kestro");
    if (onboarding && window) {
        // The window shows what the module drew: once the onboarding's screen holds still, a dump
        // of it matches one of the run's shots. Looked at until it does; the deadline only turns
        // a window that never shows a drawn frame into a failure.
        std::string error;
        std::optional<engine::Texture> picture;
        double nearest = std::numeric_limits<double>::max();
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
             nearest >= 2.0 && std::chrono::steady_clock::now() < end;) {
            picture = DumpWindow(server.display(), *xwd, window, dir.path() / "window.xwd", &error);
            ASSERT_TRUE(picture) << error;
            nearest = NearestShot(*picture, dir.path() / "out" / "frames");
        }
        EXPECT_LT(nearest, 2.0) << "the window's picture is not a frame the module drew";
        EXPECT_EQ(picture->width(), 540);
        EXPECT_EQ(picture->height(), 960);
        backends::graphics::SaveImageFile(dir.path() / "window.png", *picture);

        // A press at the window's centre, through the server as a mouse would; the button is let
        // go once the host has taken the touch.
        XWindowAttributes attributes{};
        XGetWindowAttributes(x, window, &attributes);
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(x, window, DefaultRootWindow(x), attributes.width / 2, attributes.height / 2, &rootX,
                              &rootY, &child);
        XTestFakeMotionEvent(x, -1, rootX, rootY, 0);
        XTestFakeButtonEvent(x, 1, True, 0);
        XFlush(x);
        std::string touch;
        EXPECT_TRUE(account.Until(std::regex(R"(touch \((269|270|271), (479|480|481)\))"), &touch)) << account.all();
        XTestFakeButtonEvent(x, 1, False, 0);
        AskToClose(x, window);
        EXPECT_TRUE(account.Until(std::regex("the scenario ended"))) << account.all();
    }
    XCloseDisplay(x);
    account.Drain();
    ::close(fds[0]);
    int status = 0;
    ::waitpid(host, &status, 0);
    EXPECT_TRUE(onboarding) << account.all();
    EXPECT_NE(window, 0u) << "no window named Kestro on " << server.display();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << account.all();
    EXPECT_EQ(account.all().find("X Error"), std::string::npos);
}

}  // namespace

}  // namespace kestro::test
