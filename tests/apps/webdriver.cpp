/*
 * Starts a chromedriver process, opens one headless Chromium session through it and turns browser
 * actions into blocking HTTP requests on 127.0.0.1. Open starts the driver, waits until it answers
 * and stores the session id; from then on Call puts that id in front of each path. The page
 * methods build small JSON bodies for Call, and those returning bool judge success by whether
 * error_ stayed empty. Destroying the Browser ends the session first and the driver process
 * second.
 */
#include "webdriver.h"
#include "support/safety_deadline.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <httplib.h>

namespace kestro::test {
namespace {

// Binding with sin_port left at zero lets the kernel choose an unused port, which getsockname then
// reads back. The socket is closed before returning so that chromedriver can bind the number
// itself. The result is 0 when either call fails.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Collects six bits per character and emits a byte whenever eight or more are waiting. For "TWE=",
// T and W give 12 bits, of which the top 8 are 77 ('M'); E brings the remaining 4 up to 10, giving
// 97 ('a'), and the last 2 bits are dropped.
std::string Base64Decode(const std::string& text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        const auto digit = digits.find(c);
        // Padding and line breaks are not in the alphabet, so they are passed over without
        // touching the bit count.
        if (digit == std::string::npos) continue;
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return out;
}

}  // namespace

std::unique_ptr<Browser> Browser::Open(const std::filesystem::path& profile, std::string* error) {
    for (const char* program : {"/usr/bin/chromium", "/usr/bin/chromedriver"})
        if (!std::filesystem::exists(program)) {
            if (error)
                *error = std::string(program) + " is missing: install chromium and chromium-driver (scripts/bootstrap)";
            return nullptr;
        }
    std::unique_ptr<Browser> browser(new Browser());
    browser->port_ = FreePort();
    const std::string portArgument = "--port=" + std::to_string(browser->port_);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/usr/bin/chromedriver", "chromedriver", portArgument.c_str(), "--log-level=OFF",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Stored before the first early return below, so that destroying the half-built Browser also
    // stops and reaps the driver.
    browser->driverPid_ = pid;
    httplib::Client client("127.0.0.1", browser->port_);
    bool ready = false;
    for (const auto end = std::chrono::steady_clock::now() + kSafetyDeadline;
         !ready && std::chrono::steady_clock::now() < end;) {
        const auto res = client.Get("/status");
        // A refused connection gives an empty result, which counts as not ready yet, just like any
        // status other than 200.
        ready = res && res->status == 200;
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ready) {
        if (error) *error = "chromedriver did not start";
        return nullptr;
    }
    nlohmann::json args = {"--headless",
                           "--disable-gpu",
                           "--no-first-run",
                           "--disable-background-networking",
                           "--disable-component-update",
                           "--disable-sync",
                           "--window-size=1400,1000",
                           "--user-data-dir=" + profile.string()};
    // Chromium's sandbox refuses to run as root; anyone else keeps it.
    if (::geteuid() == 0) args.push_back("--no-sandbox");
    // session_ is still empty here, so Call sends the path without a session prefix.
    const auto session = browser->Call(
        "POST", "/session", {{"capabilities", {{"alwaysMatch", {{"goog:chromeOptions", {{"args", args}}}}}}}});
    if (!session.is_object() || !session.contains("sessionId")) {
        if (error) *error = "no browser session: " + browser->error_;
        return nullptr;
    }
    browser->session_ = session["sessionId"].get<std::string>();
    return browser;
}

Browser::~Browser() {
    // The empty path addresses the session itself, "/session/<id>". This has to come before the
    // kill, since the driver must still be running to close the browser.
    if (!session_.empty()) Call("DELETE", "");
    // The test also keeps -1 and 0 away from kill, which would take them as a whole set of
    // processes instead of one.
    if (driverPid_ > 0) {
        ::kill(driverPid_, SIGTERM);
        ::waitpid(driverPid_, nullptr, 0);
    }
}

nlohmann::json Browser::Call(const std::string& method, const std::string& path, const nlohmann::json& body) {
    // Each call starts with a clean error_, so afterwards it describes this call alone. A null
    // return can also be a valid answer, such as a script without a result, so callers tell
    // failure by error_.
    error_.clear();
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(60, 0);
    const std::string full = (session_.empty() ? "" : "/session/" + session_) + path;
    // WebDriver expects a JSON object with every POST, so commands without parameters, such as a
    // click, send "{}".
    const std::string text = body.is_null() ? "{}" : body.dump();
    httplib::Result res = method == "GET"      ? client.Get(full.c_str())
                          : method == "DELETE" ? client.Delete(full.c_str())
                                               : client.Post(full.c_str(), text, "application/json");
    if (!res) {
        error_ = "no answer from chromedriver to " + method + " " + full;
        return nullptr;
    }
    // With exceptions turned off, unparsable text becomes a discarded value, which fails the
    // is_object test below and is reported with the start of the body.
    const auto answer = nlohmann::json::parse(res->body, nullptr, false);
    if (res->status != 200 || !answer.is_object()) {
        error_ = method + " " + full + ": " + res->body.substr(0, 400);
        return nullptr;
    }
    return answer.value("value", nlohmann::json());
}

bool Browser::Go(const std::string& url) {
    Call("POST", "/url", {{"url", url}});
    return error_.empty();
}

nlohmann::json Browser::Reference(const std::string& css) {
    const auto found = Call("POST", "/element", {{"using", "css selector"}, {"value", css}});
    // WebDriver wraps an element id in an object with one fixed key. The shape is checked instead
    // of the key's name, and the whole object is kept because an action's origin needs it in that
    // form.
    return found.is_object() && found.size() == 1 && found.begin()->is_string() ? found : nlohmann::json();
}

std::string Browser::Find(const std::string& css) {
    const auto found = Reference(css);
    return found.is_object() ? found.begin()->get<std::string>() : "";
}

bool Browser::Click(const std::string& css) {
    const auto element = Find(css);
    if (element.empty()) return false;
    Call("POST", "/element/" + element + "/click");
    return error_.empty();
}

nlohmann::json Browser::Run(const std::string& script) {
    // WebDriver requires "args" even for a script that takes none, hence the explicit empty array.
    return Call("POST", "/execute/sync", {{"script", script}, {"args", nlohmann::json::array()}});
}

bool Browser::Act(const nlohmann::json& actions) {
    Call("POST", "/actions", {{"actions", actions}});
    return error_.empty();
}

std::string Browser::Screenshot(const std::string& css) {
    std::string path = "/screenshot";
    if (!css.empty()) {
        const auto element = Find(css);
        if (element.empty()) return "";
        path = "/element/" + element + "/screenshot";
    }
    const auto picture = Call("GET", path);
    // The picture arrives as base64 text. A failed call returns null, which is not a string, and
    // so ends as an empty result.
    return picture.is_string() ? Base64Decode(picture.get<std::string>()) : "";
}

}  // namespace kestro::test
