/*
 * Turns what happens during a run into two records: structured entries in the event log through
 * Add, and sentences in the account through Say. Some facts arrive as calls or callbacks while the
 * frame runs (log lines, scenes, actions, markers, videos, announced images). The rest are
 * collected by AfterFrame, which compares growing lists with the counts already seen and screen
 * alphas with their last settled values. Requests are read before announced images, because an
 * image counts as a cache hit only if its path was never requested. Finish reports from the state
 * that the last AfterFrame left behind.
 */
#include "host/observer.h"

#include <cmath>

#include "host/touch_report.h"
#include "kestro/backends/desktop/directory_gallery.h"
#include "kestro/backends/desktop/recording_java_host.h"
#include "kestro/images/gameday_image_downloader.h"
#include "kestro/images/portal_image_downloader.h"
#include "kestro/platform/ar/image_tracking.h"
#include "kestro/platform/media/video_player.h"
#include "kestro/program/onboarding.h"
#include "kestro/shell/game_screen.h"
#include "kestro/shell/module/scene_registry.h"
#include "kestro/shell/portal_game_screen.h"

namespace kestro::host {
namespace {

// Compared with a name that has been through Lower, so this must stay in lower case.
constexpr const char* kTicketHeader = "x-ombrix-ticket";

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values, which a plain char can hold for bytes above
    // 127; hence the cast.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The phase of the user's session that a screen's change begins, for the account.
const char* PhaseAfter(const std::string& screen, bool shown) {
    // The direction matters as well as the name: LoadingScreen begins a phase when it hides,
    // HintScreen when it shows. The names must equal the game objects' names exactly.
    static const struct {
        const char* screen;
        bool shown;
        const char* phase;
    } phases[] = {
        {"LoadingScreen", false, "onboarding (splash, then instructions)"},
        {"HintScreen", true, "searching for a surface"},
        {"GeneratePortal", true, "ready to generate the portal"},
        {"CaptureSection", true, "in the portal: walk through, touch hotspots, capture"},
        {"ShareScreen", true, "snapshot taken: save, share or discard"},
        {"HotspotPanel", true, "a hotspot is open"},
        {"Loading", false, "hunt running: point the camera at a marker"},
    };
    for (const auto& p : phases)
        if (screen == p.screen && shown == p.shown) return p.phase;
    // Most changes begin no phase, such as HintScreen hiding; the caller must test for null.
    return nullptr;
}

// The screens that stand in for the whole scene while its documents and images arrive.
bool IsLoadingScreen(const std::string& name) { return name == "LoadingScreen" || name == "Loading"; }

// The address path of a URL the content server serves; empty for any other address.
std::string ServedPath(const std::string& url, const std::string& base) {
    // The slash is part of the match, so a base ending in port 80 does not take in an address on
    // port 8080.
    if (!url.starts_with(base + "/")) return "";
    std::string path = url.substr(base.size());
    // The query is cut off so that the result can be looked up among the request paths, which are
    // kept without it. With no question mark, find gives npos and the whole path stays.
    return path.substr(0, path.find('?'));
}

// The scale is the number of steps per unit: 1.23456 at scale 1000 becomes 1.235.
double Rounded(double value, double scale) { return std::round(value * scale) / scale; }

}  // namespace

Observer::Observer(EventLog& log, kestro::content::ContentServer& server, ClientTraffic& traffic,
                   backends::desktop::RecordingJavaHost& java, engine::DesktopApplication& app,
                   backends::desktop::DirectoryGallery& gallery, backends::desktop::DirectoryShareSheet& share,
                   Account& account)
    : log_(log), server_(server), traffic_(traffic), java_(java), app_(app), gallery_(gallery), share_(share),
      account_(account) {}

void Observer::Add(engine::Engine& engine, const std::string& type, nlohmann::json fields) {
    log_.Add(engine.time(), engine.frameCount(), type, std::move(fields));
}

void Observer::Say(engine::Engine& engine, const std::string& text) { account_.Say(engine.time(), text); }

// Every entry into a phase is logged and said, but phases_ keeps only the first time. A phase
// reached at 12 s and again at 30 s gives two log entries and stands in the summary at 12 s.
void Observer::Phase(engine::Engine& engine, const std::string& name) {
    Add(engine, "phase", {{"name", name}});
    Say(engine, "phase: " + name);
    for (const auto& [seen, at] : phases_)
        if (seen == name) return;
    phases_.emplace_back(name, engine.time());
}

void Observer::OnLog(engine::Engine& engine, const engine::LogLine& line) {
    // A touch's ray is cast every physics step while it is held: what it hit goes into the
    // touch's detail, counted, instead of a log line a step.
    constexpr std::string_view kRaycast = "Raycast hit: ";
    if (line.text.starts_with(kRaycast)) {
        // Edits the latest touch entry in place, so OnAction must have logged the touch before its
        // rays are cast. With no touch in the log yet, the line falls through and is logged like
        // any other.
        if (auto* touch = log_.LastOfType("touch")) {
            auto& hits = (*touch)["detail"]["raycast_hits"][line.text.substr(kRaycast.size())];
            // A target hit for the first time is a null value here and starts at 1; three hits on
            // the same target leave 3.
            hits = hits.is_number() ? hits.get<int>() + 1 : 1;
            return;
        }
    }
    // Info lines go to the event log only; the other levels also reach the account, with their
    // source.
    if (line.level == engine::LogLevel::Info) {
        Add(engine, "log", {{"level", engine::LogLevelName(line.level)}, {"text", line.text}});
        return;
    }
    std::string field = fields_.FieldIn(line.text);
    // A line that names only the error gets the address of the request that failed with it.
    const std::string failed = field.empty() ? traffic_.FailedRequestIn(line.text) : std::string();
    // Second try: the line itself named no document field, but the address of its failed request
    // may lead to one.
    if (!failed.empty()) field = fields_.FieldIn(failed);
    nlohmann::json fields = {{"level", engine::LogLevelName(line.level)}, {"text", line.text}};
    if (!field.empty()) fields["field"] = field;
    if (!failed.empty()) fields["url"] = failed;
    Add(engine, "log", std::move(fields));
    std::string source = failed;
    // Builds one of four endings: nothing, the address, "from" and the field, or the address
    // followed by "from" and the field.
    if (!field.empty()) source += (source.empty() ? "from " : " from ") + field;
    Say(engine,
        std::string(engine::LogLevelName(line.level)) + ": " + line.text + (source.empty() ? "" : " [" + source + "]"));
}

void Observer::OnScene(engine::Engine& engine, const engine::SceneLoaded& scene) {
    Add(engine, "scene", {{"index", scene.buildIndex}, {"name", scene.name}});
    Say(engine, std::string("scene ") + shell::SceneName(scene.buildIndex) + " loaded");
    Phase(engine, scene.buildIndex == shell::kFirstScene ? "starting: the dispatcher picks the experience" : "loading");
    // These maps are keyed by component address. Starting empty makes ObserveScreens treat the new
    // scene's screens as first seen and report those already visible.
    screens_.clear();
    players_.clear();
    // Found and lost as the module receives them, whether scripted or recognised in a camera feed.
    if (!engine.activeScene()) return;
    const auto targets = engine.activeScene()->FindAllOfType<platform::ImageTargetController>(true);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // The slot is the target's place in the search result, counted from 0, and is fixed when
        // the handler is added.
        const int slot = static_cast<int>(i);
        // The handler keeps this observer and the engine by reference, so both must outlive any
        // event the target can still raise.
        targets[i]->TargetFound.Add([this, &engine, slot](engine::GameObject&) {
            Add(engine, "marker", {{"slot", slot}, {"state", "found"}});
            Say(engine, "marker " + std::to_string(slot) + " found");
        });
        targets[i]->TargetLost.Add([this, &engine, slot](engine::GameObject&) {
            Add(engine, "marker", {{"slot", slot}, {"state", "lost"}});
            Say(engine, "marker " + std::to_string(slot) + " lost");
        });
    }
    // Needs an active scene, which the check above has made sure of.
    WatchDownloaders(engine);
    ObservePlayers(engine);
}

void Observer::WatchDownloaders(engine::Engine& engine) {
    // Only queues the address. Whether it was a cache hit can be judged only once the frame's
    // requests are known, so ObserveCacheHits does that later.
    auto announced = [this](const std::string& url) { announcedImages_.push_back(url); };
    for (auto* d : engine.activeScene()->FindAllOfType<Portal::ImageDownloader>(true))
        d->ImageDownloadingDone.Add(announced);
    for (auto* d : engine.activeScene()->FindAllOfType<GamedayProgram::ImageDownloader>(true))
        d->ImageDownloadingDone.Add(announced);
}

void Observer::OnAction(engine::Engine& engine, const std::string& action, const nlohmann::json& fields) {
    // Touches and presses get entry types of their own, and OnLog finds a touch by that type. Any
    // other action shares the type "action" and carries its name as a field.
    const std::string type = action == "touch" ? "touch" : action == "press" ? "press" : "action";
    nlohmann::json entry = fields;
    if (type == "action") entry["action"] = action;
    Add(engine, type, entry);
    if (action == "touch") {
        // A touch must come with "point" holding two numbers: fields is const, so a missing key
        // cannot be created here.
        const auto& p = fields["point"];
        const std::string at = "touch (" + std::to_string(p[0].get<int>()) + ", " + std::to_string(p[1].get<int>()) +
                               "): ";
        if (fields.contains("on")) Say(engine, at + "on " + fields["on"].get<std::string>() + ", the screen takes it");
        else Say(engine, at + DescribeDomeHit(fields.value("dome", nlohmann::json())));
        return;
    }
    Say(engine, action + " " + fields.dump());
}

// Reports a screen once its fade has ended, not at each step. Say alpha is 0, then 0.5 at 1.00 s,
// 1 at 1.02 s and still 1 at 1.04 s, with frames of 0.02 s. The change is dated 0.98 s, and the
// one report comes at 1.04 s with that time as "since".
void Observer::ObserveScreens(engine::Engine& engine) {
    engine::Scene* scene = engine.activeScene();
    if (!scene) return;
    auto visit = [&](engine::Component& screen, engine::CanvasGroup* group) {
        if (!group) return;
        auto& state = screens_[&screen];
        const std::string& name = screen.gameObject().name;
        // Holds for an entry just created and for an address reused by a new component after the
        // old one died; both start afresh.
        if (state.life.expired()) state = ScreenState{screen.LifeToken(), name};
        const float alpha = group->alpha;
        auto report = [&](double since) {
            Add(engine, "screen",
                {{"name", name}, {"alpha", Rounded(alpha, 1000.0)}, {"since", Rounded(since, 1000.0)}});
            // A fade may settle anywhere: one that stops at 0.3 is reported as hidden, one at 0.5
            // as shown.
            Say(engine, "screen " + name + (alpha >= 0.5f ? " shown" : " hidden"));
            if (const char* phase = PhaseAfter(name, alpha >= 0.5f)) Phase(engine, phase);
        };
        // A negative alpha marks a screen not yet looked at. One that starts at 0 is noted without
        // a report, since nothing changed on screen.
        if (state.alpha < 0.0f) {
            // First seen: one already visible is on screen from now on.
            state.settled = alpha;
            if (alpha > 0.0f) report(engine.time());
        } else if (std::abs(alpha - state.settled) > 1e-6f) {
            // The previous frame still had the settled value, so the fade began then: one frame
            // back from now. Later steps of the same fade leave changedAt alone.
            if (std::abs(state.alpha - state.settled) <= 1e-6f) state.changedAt = engine.time() - engine.deltaTime();
            // A fade has ended when the alpha holds still for a frame after changing.
            if (std::abs(alpha - state.alpha) < 1e-6f) {
                state.settled = alpha;
                report(state.changedAt);
            }
        }
        // Must come last, since the tests above need the previous frame's alpha.
        state.alpha = alpha;
    };
    for (auto* s : scene->FindAllOfType<GameScreen>(true)) visit(*s, s->screenCG);
    for (auto* s : scene->FindAllOfType<Portal::GameScreen>(true)) visit(*s, s->screenCG);
    // The hunt's loading panel lies over its onboarding screen and fades on its own.
    for (auto* s : scene->FindAllOfType<GamedayProgram::Onboarding>(true))
        if (s->loadingCg) visit(*s->loadingCg, s->loadingCg);
    // Drops screens destroyed since the last visit, so that SayLoadingWaits does not name them.
    std::erase_if(screens_, [](const auto& entry) { return entry.second.life.expired(); });
}

// Players made after the scene loaded (a hotspot's panel, a marker's content) are watched from
// the frame they appear.
void Observer::ObservePlayers(engine::Engine& engine) {
    if (!engine.activeScene()) return;
    for (auto* player : engine.activeScene()->FindAllOfType<platform::VideoPlayer>(true)) {
        auto& life = players_[player];
        // A live entry means the handlers are already attached; adding them again would record
        // each start and failure twice. A new entry has an expired token and passes.
        if (!life.expired()) continue;
        life = player->LifeToken();
        // A player that starts shows its picture; one that cannot open its media shows nothing.
        player->started.Add([this, &engine](platform::VideoPlayer& started) {
            Add(engine, "video", {{"object", started.gameObject().name}, {"url", started.url}, {"state", "started"}});
            Say(engine, "video " + started.gameObject().name + " started");
        });
        player->playbackFailed.Add([this, &engine](platform::VideoPlayer& failed, const std::string& error) {
            Add(engine, "video",
                {{"object", failed.gameObject().name}, {"url", failed.url}, {"state", "error"}, {"error", error}});
            Say(engine, "video " + failed.gameObject().name + " failed: " + error);
        });
    }
    std::erase_if(players_, [](const auto& entry) { return entry.second.expired(); });
}

void Observer::ObserveRequests(engine::Engine& engine) {
    // Only what is new or still unanswered is copied out of the server, not the whole run.
    const std::size_t first = unanswered_.empty() ? requestsSeen_ : unanswered_.front();
    const auto requests = server_.RequestsFrom(first);
    for (; requestsSeen_ < first + requests.size(); ++requestsSeen_) {
        const auto& r = requests[requestsSeen_ - first];
        nlohmann::json headers = nlohmann::json::object();
        // The ticket's value is replaced before the entry is made; the header's name stays, so the
        // log still shows that it was sent.
        for (const auto& [name, value] : r.headers) headers[name] = Lower(name) == kTicketHeader ? "[redacted]" : value;
        Add(engine, "request",
            {{"method", r.method}, {"path", r.path}, {"query", r.query}, {"headers", headers}, {"body", r.body}});
        // Noted on arrival, not on answer, so an image whose request is still open is not taken
        // for a cache hit.
        requestedPaths_.insert(r.path);
        unanswered_.push_back(requestsSeen_);
    }
    // A slow server answers frames after the request; one that never answers gets no response.
    std::erase_if(unanswered_, [&](std::size_t index) {
        const auto& r = requests[index - first];
        // Status 0 means no answer yet: the index stays and is looked at again after the next
        // frame.
        if (r.status == 0) return false;
        nlohmann::json response = {{"path", r.path}, {"status", r.status}, {"bytes", r.bytes}};
        if (!r.refusal.empty()) response["refused"] = r.refusal;
        Add(engine, "response", response);
        Say(engine, r.method + " " + r.path + (r.query.empty() ? "" : "?" + r.query) + " -> " +
                        std::to_string(r.status) + " (" + std::to_string(r.bytes) + " bytes)" +
                        (r.refusal.empty() ? "" : ": the content server " + r.refusal));
        responseBytes_ += r.bytes;
        // The latest answer counts: a path answered 500 and then 200 on a retry is no longer
        // listed as failed.
        if (r.status >= 400) failedPaths_[r.path] = r.status;
        else failedPaths_.erase(r.path);
        return true;
    });
}

// Every request the module's client completed, whichever server answered, and every connection it
// opened. The host's own server's requests are in the account already, with what that server saw;
// the others are said here, or the account would not show them at all.
void Observer::ObserveClient(engine::Engine& engine) {
    // The counters below add up whatever is taken, so each completed request must be handed over
    // only once.
    auto taken = traffic_.Take();
    const std::string own = server_.baseUrl() + "/";
    for (const auto& e : taken.done) {
        ++clientRequests_;
        // No answer: refused by the client, or no connection; no server saw it, so it is said here.
        const bool answered = e.status > 0;
        // An answer from an address outside the host's own base came from another server; an
        // unanswered request counts as neither.
        const bool elsewhere = answered && !e.url.starts_with(own);
        elsewhereRequests_ += elsewhere ? 1 : 0;
        Add(engine, "fetch",
            {{"method", e.method},
             {"url", e.url},
             {"status", e.status},
             {"bytes", e.bytes},
             {"protocol", e.protocol},
             {"ms", Rounded(e.milliseconds, 10.0)},
             {"error", e.error},
             {"server", !answered   ? "none"
                        : elsewhere ? "other"
                                    : "host"}});
        // ObserveRequests already says what the host's server answered, so a second sentence would
        // repeat it. The fetch entry above is still logged.
        if (answered && !elsewhere) continue;
        char took[32];
        std::snprintf(took, sizeof took, "%.0f ms", e.milliseconds);
        const std::string what = e.method + " " + (e.url.empty() ? std::string("(an empty address)") : e.url);
        if (!answered) Say(engine, what + " -> not answered: " + e.error + " (" + took + ")");
        else
            Say(engine, what + " -> " + std::to_string(e.status) + " (" + std::to_string(e.bytes) + " bytes, " +
                            e.protocol + ", " + took + ")" + (e.error.empty() ? "" : ": " + e.error) +
                            ", answered by another server");
    }
    for (const auto& c : taken.opened) {
        ++connections_;
        // Warm-ups are a subset of the connections, not a separate count.
        warmUps_ += c.warmUp ? 1 : 0;
        Add(engine, "connection", {{"origin", c.origin}, {"warm_up", c.warmUp}});
    }
}

// An image the texture cache made available without any request for it this run came from the
// disk store (one requested earlier in the run is served from memory, which is not news).
void Observer::ObserveCacheHits(engine::Engine& engine) {
    for (const auto& url : announcedImages_) {
        const std::string path = ServedPath(url, server_.baseUrl());
        // Addresses of other servers are skipped, because requestedPaths_ knows only the host's
        // own. The insert comes last, so a path enters imagesSeen_ only when it is a hit, and a
        // repeated announcement is not counted again.
        if (path.empty() || requestedPaths_.contains(path) || !imagesSeen_.insert(path).second) continue;
        ++cacheHits_;
        Add(engine, "image", {{"url", url}, {"source", "cache"}});
        Say(engine, "image " + path + " from the disk cache (no request)");
    }
    announcedImages_.clear();
}

void Observer::AfterFrame(engine::Engine& engine) {
    // This must run before ObserveCacheHits: an image requested and announced within one frame has
    // to be in requestedPaths_ by then.
    ObserveRequests(engine);
    ObserveClient(engine);
    ObserveCacheHits(engine);
    const auto& calls = java_.calls();
    // The list keeps the whole run's calls; callsSeen_ carries on where the last frame stopped.
    // The opened addresses, gallery saves and shares below work the same way.
    for (; callsSeen_ < calls.size(); ++callsSeen_) {
        const auto& c = calls[callsSeen_];
        Add(engine, "host", {{"class", c.className}, {"method", c.method}, {"arguments", c.args}});
        Say(engine, "host " + c.className + "." + c.method);
        // One of two ways to quit: the module calls this method on the host, or the application
        // itself asks to quit, which is checked further down.
        if (c.method == "quitKestroActivity") quit_ = true;
    }
    for (; urlsSeen_ < app_.openedUrls.size(); ++urlsSeen_) {
        Add(engine, "open_url", {{"url", app_.openedUrls[urlsSeen_]}});
        Say(engine, "open URL " + app_.openedUrls[urlsSeen_]);
    }
    for (; galleryToSee_ < gallery_.saved.size(); ++galleryToSee_) {
        const auto& saved = gallery_.saved[galleryToSee_];
        Add(engine, "gallery", {{"album", saved.album}, {"file", saved.file.filename().string()}});
        Say(engine, "saved to the gallery album " + saved.album);
    }
    for (; sharesSeen_ < share_.shared.size(); ++sharesSeen_) {
        const auto& item = share_.shared[sharesSeen_];
        Add(engine, "share", {{"file", item.fileName}, {"mime", item.mimeType}});
        Say(engine, "shared " + item.fileName + " as " + item.mimeType);
    }
    ObserveScreens(engine);
    ObservePlayers(engine);
    if (app_.quitRequested && !quit_) quit_ = true;
    if (quit_) {
        Add(engine, "quit", nlohmann::json::object());
        Say(engine, "quit: control returns to the host");
    }
}

void Observer::Warn(engine::Engine& engine, const std::string& text) {
    Add(engine, "warning", {{"text", text}});
    Say(engine, "warning: " + text);
}

void Observer::SayLoadingWaits(engine::Engine& engine) {
    for (const auto& [address, state] : screens_) {
        // Goes by the last settled alpha, so a loading screen still in the middle of fading out
        // counts as shown.
        if (!IsLoadingScreen(state.name) || state.settled < 0.5f) continue;
        std::string waits;
        const auto add = [&](const std::string& what) { waits += (waits.empty() ? "" : "; ") + what; };
        // Image counts exist only for the portal's loading screen; the hunt's "Loading" panel is
        // explained by requests alone.
        if (state.name == "LoadingScreen" && Portal::ImageDownloader::Instance) {
            const auto& d = *Portal::ImageDownloader::Instance;
            if (d.ImageDownloaded < d.TotalImages)
                add(std::to_string(d.TotalImages - d.ImageDownloaded) + " of " + std::to_string(d.TotalImages) +
                    " images");
        }
        // Copied from index 0 so that the indices in unanswered_ can be used directly, without the
        // offset ObserveRequests needs.
        const auto requests = server_.RequestsFrom(0);
        for (const std::size_t index : unanswered_)
            add("no answer yet to " + requests[index].method + " " + requests[index].path);
        // A failed path is listed as something waited for, because its content did not arrive
        // although the request was answered.
        for (const auto& [path, status] : failedPaths_) add(path + " (answered " + std::to_string(status) + ")");
        Say(engine, "screen " + state.name +
                        " is still shown, waiting for: " + (waits.empty() ? "nothing the host can see" : waits));
    }
}

void Observer::SaySummary(engine::Engine& engine) {
    nlohmann::json phases = nlohmann::json::object();
    std::string phaseText;
    // phases_ is in the order first reached. The JSON object sorts its keys by name, so only the
    // text keeps that order.
    for (const auto& [name, at] : phases_) {
        phases[name] = Rounded(at, 1000.0);
        char line[64];
        // The buffer takes only the time, such as "   3.50s" for 3.5; the name is appended
        // separately, so a long one is not cut.
        std::snprintf(line, sizeof line, "\n  %7.2fs  ", at);
        phaseText += line + name;
    }
    // The top-level requests and bytes are those the host's server saw; the "client" part counts
    // what the module's client completed on any server, so the two can differ.
    Add(engine, "summary",
        {{"requests", requestsSeen_},
         {"bytes", responseBytes_},
         {"cache_hits", cacheHits_},
         {"unanswered", unanswered_.size()},
         {"phases", phases},
         {"client",
          {{"requests", clientRequests_},
           {"other_servers", elsewhereRequests_},
           {"connections", connections_},
           {"warm_ups", warmUps_}}}});
    Say(engine, "summary: " + std::to_string(requestsSeen_) + " requests (" + std::to_string(unanswered_.size()) +
                    " unanswered), " + std::to_string(responseBytes_) + " bytes received, " +
                    std::to_string(cacheHits_) + " images from the disk cache; the module's client completed " +
                    std::to_string(clientRequests_) + " requests (" + std::to_string(elsewhereRequests_) +
                    " to other servers) over " + std::to_string(connections_) + " new connections (" +
                    std::to_string(warmUps_) + " of them warm-ups); phases reached:" + phaseText);
}

// Call after the last AfterFrame: both reports read the screens, open requests and counters as
// that call left them.
void Observer::Finish(engine::Engine& engine) {
    SayLoadingWaits(engine);
    SaySummary(engine);
}

}  // namespace kestro::host
