#include "host/preview.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "host/content_port.h"
#include "host/observer.h"
#include "host/preview_page.h"
#include "host/scenario_actions.h"
#include "host/session.h"
#include "host/touch_report.h"
#include "kestro/platform/engine/ui.h"

namespace kestro::host {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::size_t kKeptMessages = 5000;
// 65536 bytes; the server refuses a larger request body before a handler sees it.
constexpr std::size_t kMaxBody = 64 * 1024;
// Threads beyond the streams' own, for pages, state and input.
constexpr int kRequestThreads = 8;
// An idle kept-alive connection, and a client that stops reading or sending, give their thread
// back after this long.
constexpr int kIdleSeconds = 2;
constexpr int kSlowSeconds = 5;
// Both limits are inclusive and hold for width and height alike: /launch takes 120 and 4096 but
// refuses 119 and 4097.
constexpr int kMinSide = 120;
constexpr int kMaxSide = 4096;
// The scene is searched for buttons only when the frame count is a multiple of this, so a change
// in them can reach the page up to ten frames late.
constexpr long kControlsEveryFrames = 10;
constexpr const char* kBoundary = "kestroframe";

// Writes one line without indentation. Bytes that are not valid UTF-8 become replacement
// characters; with the default handler a stray byte in a log line or name would throw.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Names of the controls a press reaches now: active and interactable buttons.
std::string ActiveControls(engine::Engine& engine) {
    // Starts as an array so that no scene, or no pressable button, gives "[]" and not "null".
    // AfterFrame compares the resulting text with the last one.
    json names = json::array();
    if (const engine::Scene* scene = engine.activeScene()) {
        std::vector<std::string> found;
        for (const auto* button : scene->FindAllOfType<engine::Button>())
            if (button->interactable) found.push_back(button->gameObject().name);
        // Sorting makes the text independent of the order in which the scene lists its buttons,
        // and puts equal names side by side for unique: Play, Back, Play becomes ["Back","Play"].
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        for (auto& name : found) names.push_back(std::move(name));
    }
    return Dump(names);
}

void Answer(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(Dump({{"error", message}}), "application/json");
}

}  // namespace

// The preview's side of a launch: the page's input into the module, frames and events out.
class Preview::Live : public LiveControl {
public:
    explicit Live(Preview& preview) : preview_(preview) {}

    // Remembers the port this launch serves its content on, in memory for the next launch and
    // under the data directory for a later preview of the same source.
    void Started(int contentPort) override {
        std::lock_guard lock(preview_.mutex_);
        preview_.contentPort_ = contentPort;
        KeepContentPort(preview_.dataDir_, preview_.options_.source, contentPort);
    }

    void BeforeFrame(engine::Engine& engine, Observer& observer, double dt) override {
        // Takes what the page has sent since the last frame. Window input is applied first, then a
        // touch is reported against the scene as it stands after that, and scenario actions run
        // last.
        auto input = preview_.input_.Take();
        backends::window::ApplyWindowInput(engine, input.window, dt);
        if (input.touched) {
            auto fields = TouchAt(engine.activeScene(), *input.touched);
            fields["from"] = "page";
            observer.OnAction(engine, "touch", fields);
        }
        for (const auto& action : input.actions) ApplyEvent(engine, action, observer);
    }

    void AfterFrame(engine::Engine& engine, const engine::Texture* screen, const EventLog& events) override {
        // The screen may be null; the frame is then skipped, but events and controls still go out.
        if (screen) preview_.frames_.Offer(*screen);
        const auto& entries = events.entries();
        // sent_ counts the log entries already published. It starts at 0 with the Live object made
        // for each launch, so a new log is read from its beginning.
        for (; sent_ < entries.size(); ++sent_) preview_.events_.Publish("event", Dump(entries[sent_]));
        if (engine.frameCount() % kControlsEveryFrames != 0) return;
        std::string controls = ActiveControls(engine);
        std::lock_guard lock(preview_.mutex_);
        // An unchanged list is not sent again, which keeps the stream's limited record for real
        // changes.
        if (controls == preview_.controls_) return;
        preview_.controls_ = controls;
        preview_.events_.Publish("controls", std::move(controls));
    }

    // Both flags are atomic, so the running launch can ask without taking mutex_.
    bool StopRequested() override { return preview_.relaunch_ || preview_.stopping_; }

private:
    Preview& preview_;
    std::size_t sent_ = 0;
};

// The data directory is worked out from options_, because the parameter has already been moved
// from. This relies on options_ being declared before dataDir_ in the class.
Preview::Preview(PreviewOptions options)
    : options_(std::move(options)), dataDir_(options_.dataDir.empty() ? options_.outDir / "data" : options_.dataDir),
      frames_(options_.jpegQuality), events_(kKeptMessages), choices_(options_.choices),
      clearCache_(options_.clearCache) {}

// The threads have to be joined before their members go: destroying a std::thread that is still
// joinable ends the program.
Preview::~Preview() { Stop(); }

// Names a usable port only after Start has succeeded; until then port_ is 0.
std::string Preview::address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

bool Preview::Start(std::string* error) {
    std::error_code ec;
    // Only the default directory inside outDir is emptied. One the caller named keeps its
    // contents, and with them the image cache and the kept content port.
    if (options_.dataDir.empty()) std::filesystem::remove_all(dataDir_, ec);
    server_ = std::make_unique<httplib::Server>();
    // The routes are registered before the socket listens, so the first request already finds
    // them. The host check reads port_ per request, by which time it is set.
    Serve();
    // Port 0 lets the system choose, and the result is the chosen port; a fixed port gives itself
    // back, for example 8080, or -1 when it cannot be bound.
    port_ = options_.port == 0 ? server_->bind_to_any_port("127.0.0.1")
                               : (server_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1);
    if (port_ <= 0) {
        if (error) *error = "cannot listen on 127.0.0.1:" + std::to_string(options_.port);
        return false;
    }
    // listen_after_bind blocks until the server is stopped, hence its own thread.
    serverThread_ = std::thread([this] { server_->listen_after_bind(); });
    contentPort_ = options_.contentPort ? options_.contentPort : KeptContentPort(dataDir_, options_.source);
    std::vector<std::filesystem::path> watched{options_.source};
    // The watcher must exist before the runner starts, since RunLaunches asks it for its stamp.
    watcher_ = std::make_unique<ContentWatcher>(watched, 300ms, [this](const std::string&) { RequestRelaunch(); });
    runner_ = std::thread([this] { RunLaunches(); });
    return true;
}

void Preview::Wait() {
    std::unique_lock lock(mutex_);
    // Waits for stopped_, which Stop sets last, and not for stopping_, so the caller goes on only
    // after the threads have been joined.
    wake_.wait(lock, [this] { return stopped_; });
}

// Joins the runner and the server's thread, so it must not be called from either or from a request
// handler. stopMutex_ makes a second caller wait for the first, then return at stopped_. It is
// separate from mutex_, which the runner still needs in order to finish.
void Preview::Stop() {
    std::lock_guard once(stopMutex_);
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopping_ = true;
    }
    wake_.notify_all();
    // The runner goes first because it uses the watcher. The streams are closed before the server
    // stops, so handlers waiting for a frame or message wake and see stopping_ instead of sitting
    // out their timeouts.
    if (runner_.joinable()) runner_.join();
    watcher_.reset();
    events_.Close();
    frames_.Close();
    if (server_) server_->stop();
    if (serverThread_.joinable()) serverThread_.join();
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
}

void Preview::RequestRelaunch() {
    {
        // Although the flag is atomic, it is set under mutex_: otherwise it could change between
        // the runner's check and its sleep, and the notification would be lost.
        std::lock_guard lock(mutex_);
        relaunch_ = true;
    }
    wake_.notify_all();
}

void Preview::RunLaunches() {
    for (;;) {
        LaunchChoices choices;
        bool clear = false;
        int launch = 0;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            // Cleared in the same locked step that copies the choices. A request arriving later
            // raises it again and ends this launch, so newer choices are not missed.
            relaunch_ = false;
            choices = choices_;
            // Read before launches_ is raised, so the first launch sees 0 and keeps the data
            // directory; from the second on it is emptied if asked.
            clear = clearCache_ && launches_ > 0;
            launch = ++launches_;
            launchHeight_ = choices.height;
            // Forgets the last launch's buttons. Without this, an identical list in the new launch
            // would count as unchanged and not be published.
            controls_ = "[]";
        }
        std::string error;
        const auto scenario = PreviewScenario(options_.source, choices, &error);
        // A source that cannot be read leaves the data directory alone. Clearing also removes the
        // kept content port, but contentPort_ still holds it and Started writes it again.
        if (scenario && clear) {
            std::error_code ec;
            std::filesystem::remove_all(dataDir_, ec);
        }
        json launched = {{"launch", launch},
                         {"width", choices.width},
                         {"height", choices.height},
                         {"cacheCleared", clear},
                         {"problem", error}};
        // Goes out before the report and status, because a launch message empties the record and
        // would take them with it.
        events_.Publish("launch", Dump(launched));
        if (scenario) {
            events_.Publish("report", Dump(reports_.Report(*scenario, watcher_->stamp())));
            input_.Reset();
            Live live(*this);
            RunOptions run;
            run.outDir = options_.outDir;
            run.dataDir = dataDir_;
            run.packagedDir = options_.packagedDir;
            run.realtime = true;
            run.render = backends::desktop::DesktopRendering::Gl;
            run.account = options_.account;
            run.live = &live;
            {
                std::lock_guard lock(mutex_);
                run.port = contentPort_;  // the same address each launch, so a kept cache is used
                status_ = "running";
            }
            // Blocks this thread for the whole launch, so mutex_ must be free here: the Live
            // callbacks and the request handlers take it.
            const auto result = RunScenario(*scenario, run);
            std::lock_guard lock(mutex_);
            // An error outranks a quit, and "stopped" covers the rest, such as a relaunch request.
            status_ = !result.ok ? result.error : result.quit ? "the module quit" : "stopped";
            // A kept port another program holds now: any free one, and the cache starts over.
            if (!result.ok && result.port == 0 && run.port != 0 && !options_.contentPort) {
                status_ += "; relaunching on another port (the image cache's addresses change)";
                contentPort_ = 0;
                // Makes the wait at the end of the loop return at once, so the retry needs no
                // request. With contentPort_ at 0 the next launch takes any free port, and Started
                // records it.
                relaunch_ = true;
            }
        } else {
            std::lock_guard lock(mutex_);
            status_ = error;
        }
        std::string status;
        {
            std::lock_guard lock(mutex_);
            status = status_;
        }
        events_.Publish("status", Dump({{"launch", launch}, {"text", status}}));
        std::unique_lock lock(mutex_);
        // A launch that failed or quit does not end the preview: the page stays served until a
        // source change, a /launch post or Stop. The top of the loop checks stopping_ first, so a
        // stop wins over a relaunch.
        wake_.wait(lock, [this] { return relaunch_ || stopping_; });
    }
}

bool Preview::TakeStream(httplib::Response& res) {
    const int most = 2 * options_.viewers;
    // Counting before comparing lets two requests race for the last place without both getting it.
    // With 8 viewers there are 16 places; the 17th request counts itself out again and is refused.
    if (++streams_ <= most) return true;
    --streams_;
    const std::string viewers = std::to_string(options_.viewers) + (options_.viewers == 1 ? " viewer" : " viewers");
    Answer(res, 503,
           "The preview is full: it serves " + viewers +
               " at once (each page holds two streams). Close another page of it, or start it with "
               "--viewers N.");
    res.set_header("Retry-After", "5");
    return false;
}

void Preview::Serve() {
    auto& server = *server_;
    // A stream holds its thread for as long as it is open, so the pool has one for each stream
    // place plus the request threads: 2 * 8 + 8 = 24 by default.
    const int threads = 2 * options_.viewers + kRequestThreads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_keep_alive_timeout(kIdleSeconds);
    server.set_read_timeout(kSlowSeconds);
    server.set_write_timeout(kSlowSeconds);
    server.set_payload_max_length(kMaxBody);
    // Only this machine's own pages: another site's page may not drive the preview, nor may a
    // name that merely resolves to 127.0.0.1.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const std::string port = std::to_string(port_);
        const std::string host = req.get_header_value("Host");
        if (host != "127.0.0.1:" + port && host != "localhost:" + port) {
            Answer(res, 403, "unknown host name");
            return httplib::Server::HandlerResponse::Handled;
        }
        const std::string origin = req.get_header_value("Origin");
        // A browser names the posting page's origin, which must match the host name in use: a page
        // opened as localhost posts to localhost. A request without an Origin header, as
        // command-line tools send, passes.
        if (req.method == "POST" && !origin.empty() && origin != "http://" + host) {
            Answer(res, 403, "another site's page");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kPreviewPage, "text/html; charset=utf-8");
    });
    server.Get("/frame.jpg", [this](const httplib::Request&, httplib::Response& res) {
        const auto frame = frames_.Latest();
        // The picture is null until the first frame has been encoded.
        if (!frame.jpeg) return Answer(res, 503, "no frame drawn yet");
        res.set_header("Cache-Control", "no-store");
        res.set_content(reinterpret_cast<const char*>(frame.jpeg->data()), frame.jpeg->size(), "image/jpeg");
    });
    server.Get("/frames", [this](const httplib::Request&, httplib::Response& res) {
        if (!TakeStream(res)) return;
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            std::string("multipart/x-mixed-replace; boundary=") + kBoundary,
            [this, last = 0L, opened = false](std::size_t, httplib::DataSink& sink) mutable {
                if (Stopping()) return false;
                if (!opened) {
                    opened = true;
                    const std::string start = std::string("--") + kBoundary + "\r\n";
                    return sink.write(start.data(), start.size());
                }
                const auto frame = frames_.WaitNewer(last, 1s);
                if (Stopping()) return false;
                // On a timeout WaitNewer returns the picture already sent. Returning true without
                // writing keeps the stream open and lets the next call check for a stop. A slow
                // viewer skips pictures: last may go from 4 straight to 9.
                if (!frame.jpeg || frame.number == last) return true;
                last = frame.number;
                // The boundary follows each picture, so the browser shows it without waiting
                // for the next one.
                const std::string head = "Content-Type: image/jpeg\r\nContent-Length: " +
                                         std::to_string(frame.jpeg->size()) + "\r\n\r\n";
                const std::string tail = std::string("\r\n--") + kBoundary + "\r\n";
                return sink.write(head.data(), head.size()) &&
                       sink.write(reinterpret_cast<const char*>(frame.jpeg->data()), frame.jpeg->size()) &&
                       sink.write(tail.data(), tail.size());
            },
            [this](bool) { --streams_; });
    });
    server.Get("/events", [this](const httplib::Request& req, httplib::Response& res) {
        if (!TakeStream(res)) return;
        long after = 0;
        // A browser sends this header when its event stream reconnects, so it continues after the
        // last message it got. Without it, or with text that is no number, after is 0 and the
        // whole kept record is sent.
        if (req.has_header("Last-Event-ID")) after = std::atol(req.get_header_value("Last-Event-ID").c_str());
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, after](std::size_t, httplib::DataSink& sink) mutable {
                if (Stopping()) return false;
                const auto messages = events_.WaitAfter(after, 10s);
                if (Stopping()) return false;
                // A line starting with a colon is a comment to the browser. Sending one after ten
                // quiet seconds makes a closed connection show as a failed write, which frees its
                // place.
                std::string text = messages.empty() ? ": still here\n\n" : "";
                for (const auto& message : messages) text += FormatServerSentEvent(message);
                if (!messages.empty()) after = messages.back().number;
                return sink.write(text.data(), text.size());
            },
            [this](bool) { --streams_; });
    });
    server.Get("/state", [this](const httplib::Request&, httplib::Response& res) {
        json state;
        {
            std::lock_guard lock(mutex_);
            state = {{"source", options_.source.string()}, {"width", choices_.width}, {"height", choices_.height},
                     {"experience", choices_.experience},  {"clip", choices_.clip},   {"locale", choices_.locale},
                     {"clearCache", clearCache_},          {"launch", launches_},     {"status", status_},
                     {"controls", json::parse(controls_)}};
        }
        std::string error;
        // Done after the lock is released, so reading the source does not hold up the launch
        // thread. Default choices are passed because the lists depend on the source alone; an
        // unreadable source gives empty lists.
        const auto scenario = PreviewScenario(options_.source, {}, &error);
        const auto content = scenario ? scenario->content : std::filesystem::path();
        state["experiences"] = scenario ? Experiences(content) : std::vector<std::string>{};
        state["clips"] = scenario ? CameraClips(content) : std::vector<std::string>{};
        res.set_content(Dump(state), "application/json");
    });

    // Wraps a handler that returns the problem as text, or an empty string on success. With
    // exceptions off, malformed JSON parses to a discarded value, which is no object and gets the
    // same 400.
    auto post = [&server](const std::string& path, std::function<std::string(const json&)> handle) {
        server.Post(path, [handle](const httplib::Request& req, httplib::Response& res) {
            const json body = json::parse(req.body, nullptr, false);
            if (!body.is_object()) return Answer(res, 400, "expected a JSON object");
            const std::string problem = handle(body);
            if (!problem.empty()) return Answer(res, 400, problem);
            res.set_content("{}", "application/json");
        });
    };
    post("/pointer", [this](const json& body) -> std::string {
        if (!body.value("x", json()).is_number() || !body.value("y", json()).is_number())
            return "expected {\"down\": true or false, \"x\": .., \"y\": ..} in frame pixels from the top left";
        int height = 0;
        {
            std::lock_guard lock(mutex_);
            // The height of the launch on screen, not of choices_, which may already hold the next
            // launch's size.
            height = launchHeight_;
        }
        input_.Pointer(body.value("down", false), {body["x"].get<float>(), body["y"].get<float>()}, height);
        return "";
    });
    post("/keys", [this](const json& body) -> std::string {
        // A missing list counts as no keys held, and entries that are not strings are skipped.
        const auto held = body.value("held", json::array());
        if (!held.is_array()) return "expected {\"held\": [key codes]}";
        std::vector<std::string> codes;
        for (const auto& code : held)
            if (code.is_string()) codes.push_back(code.get<std::string>());
        input_.HeldKeys(codes);
        return "";
    });
    post("/drag", [this](const json& body) -> std::string {
        if (!body.value("x", json()).is_number() || !body.value("y", json()).is_number())
            return "expected {\"x\": .., \"y\": ..} in pixels dragged";
        input_.Drag({body["x"].get<float>(), body["y"].get<float>()});
        return "";
    });
    // The body goes unused, but post still demands an object: "{}" works and an empty body gets a
    // 400.
    post("/back", [this](const json&) -> std::string {
        input_.Back();
        return "";
    });
    post("/action", [this](const json& body) -> std::string {
        std::string error;
        const auto action = ReadScenarioAction(Dump(body), &error);
        if (!action) return error;
        // Touches go through /pointer, which knows the frame's height. Other actions wait in
        // input_ for the next BeforeFrame.
        if (std::holds_alternative<Touch>(action->action)) return "a touch comes from the screen: click or drag on it";
        input_.Action(*action);
        return "";
    });
    post("/launch", [this](const json& body) -> std::string {
        {
            std::lock_guard lock(mutex_);
            // Changes are made to a copy, so a refused field leaves choices_ as it was. Fields
            // left out keep their current value, and "{}" simply relaunches.
            LaunchChoices next = choices_;
            if (body.contains("width") || body.contains("height")) {
                const auto width = body.value("width", json());
                const auto height = body.value("height", json());
                // A side that was left out is null here and fails the integer check, so width and
                // height can only change together.
                if (!width.is_number_integer() || !height.is_number_integer() || width.get<int>() < kMinSide ||
                    height.get<int>() < kMinSide || width.get<int>() > kMaxSide || height.get<int>() > kMaxSide)
                    return "width and height: whole pixels from " + std::to_string(kMinSide) + " to " +
                           std::to_string(kMaxSide);
                next.width = width.get<int>();
                next.height = height.get<int>();
            }
            if (body.contains("experience")) {
                if (!body["experience"].is_string()) return "experience: \"portal\", \"hunt\" or \"\"";
                next.experience = body["experience"].get<std::string>();
            }
            if (body.contains("clip")) {
                if (!body["clip"].is_string()) return "clip: a clip below the content folder, \"none\" or \"\"";
                next.clip = body["clip"].get<std::string>();
            }
            if (body.contains("locale")) {
                // A value that is not a string becomes "?", which the character check then
                // refuses. An empty string passes, as does "fr-CA".
                const std::string locale = body["locale"].is_string() ? body["locale"].get<std::string>() : "?";
                const bool plain = locale.size() <= 16 &&
                                   std::all_of(locale.begin(), locale.end(),
                                               [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
                if (!plain) return "locale: a locale such as \"fr-CA\", or \"\" for the source's";
                next.locale = locale;
            }
            if (body.contains("clearCache")) {
                if (!body["clearCache"].is_boolean()) return "clearCache: true or false";
                // Written straight to the member, which is fine only because this is the last
                // check: no later refusal can leave it half applied.
                clearCache_ = body["clearCache"].get<bool>();
            }
            choices_ = next;
        }
        // Called after the block has released mutex_, which RequestRelaunch locks itself; a
        // std::mutex locked twice by one thread would deadlock.
        RequestRelaunch();
        return "";
    });
}

}  // namespace kestro::host
