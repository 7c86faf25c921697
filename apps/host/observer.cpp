#include "host/observer.h"

#include <cmath>
#include <cstdio>

#include "shell/module/scene_registry.h"
#include "platform/ar/image_tracking.h"
#include "platform/media/video_player.h"
#include "program/onboarding.h"
#include "shell/game_screen.h"
#include "shell/portal_game_screen.h"

namespace host {
namespace {

constexpr const char* kTicketHeader = "x-ombrix-ticket";

std::string Lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The phase of the user's session that a screen's change begins, for the account.
const char* PhaseAfter(const std::string& screen, bool shown) {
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
    return nullptr;
}

}  // namespace

Observer::Observer(EventLog& log, kestro::test::TestServer& server, engine::RecordingJavaHost& java,
                   engine::DesktopApplication& app, engine::DirectoryGallery& gallery,
                   engine::DirectoryShareSheet& share, std::ostream* account)
    : log_(log), server_(server), java_(java), app_(app), gallery_(gallery), share_(share), account_(account) {}

void Observer::Add(engine::Engine& engine, const std::string& type, nlohmann::json fields) {
    log_.Add(engine.time(), engine.frameCount(), type, std::move(fields));
}

void Observer::Say(engine::Engine& engine, const std::string& text) {
    if (!account_) return;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%7.2fs] ", engine.time());
    *account_ << stamp << text << "\n";
}

void Observer::OnLog(engine::Engine& engine, const engine::LogLine& line) {
    Add(engine, "log", {{"level", engine::LogLevelName(line.level)}, {"text", line.text}});
}

void Observer::OnScene(engine::Engine& engine, const engine::SceneLoaded& scene) {
    Add(engine, "scene", {{"index", scene.buildIndex}, {"name", scene.name}});
    Say(engine, std::string("scene ") + shell::SceneName(scene.buildIndex) + " loaded");
    const char* phase = scene.buildIndex == shell::kFirstScene ? "starting: the dispatcher picks the experience" : "loading";
    Add(engine, "phase", {{"name", phase}});
    Say(engine, std::string("phase: ") + phase);
    screens_.clear();
    // Found and lost as the module receives them, whether scripted or recognised in a camera feed.
    if (!engine.activeScene()) return;
    const auto targets = engine.activeScene()->FindObjectsOfType<engine::ImageTargetController>(true);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const int slot = static_cast<int>(i);
        targets[i]->TargetFound.Add([this, &engine, slot](engine::GameObject&) {
            Add(engine, "marker", {{"slot", slot}, {"state", "found"}});
            Say(engine, "marker " + std::to_string(slot) + " found");
        });
        targets[i]->TargetLost.Add([this, &engine, slot](engine::GameObject&) {
            Add(engine, "marker", {{"slot", slot}, {"state", "lost"}});
            Say(engine, "marker " + std::to_string(slot) + " lost");
        });
    }
    // A player that starts shows its picture; one that cannot open its media shows nothing.
    for (auto* player : engine.activeScene()->FindObjectsOfType<engine::VideoPlayer>(true)) {
        player->started.Add([this, &engine](engine::VideoPlayer& started) {
            Add(engine, "video", {{"object", started.gameObject().name}, {"url", started.url}, {"state", "started"}});
            Say(engine, "video " + started.gameObject().name + " started");
        });
        player->errorReceived.Add([this, &engine](engine::VideoPlayer& failed, const std::string& error) {
            Add(engine, "video",
                {{"object", failed.gameObject().name}, {"url", failed.url}, {"state", "error"}, {"error", error}});
            Say(engine, "video " + failed.gameObject().name + " failed: " + error);
        });
    }
}

void Observer::OnAction(engine::Engine& engine, const std::string& action, const nlohmann::json& fields) {
    const std::string type = action == "touch" ? "touch" : action == "press" ? "press" : "action";
    nlohmann::json entry = fields;
    if (type == "action") entry["action"] = action;
    Add(engine, type, entry);
    Say(engine, action + " " + fields.dump());
}

void Observer::ObserveScreens(engine::Engine& engine) {
    engine::Scene* scene = engine.activeScene();
    if (!scene) return;
    auto visit = [&](engine::Component& screen, engine::CanvasGroup* group) {
        if (!group) return;
        auto& state = screens_[&screen];
        const float alpha = group->alpha;
        // A fade has ended when the alpha holds still for a frame after changing.
        if (state.alpha >= 0.0f && std::abs(alpha - state.alpha) < 1e-6f && std::abs(alpha - state.settled) > 1e-6f) {
            state.settled = alpha;
            Add(engine, "screen", {{"name", screen.gameObject().name}, {"alpha", std::round(alpha * 1000.0f) / 1000.0f}});
            Say(engine, "screen " + screen.gameObject().name + (alpha >= 0.5f ? " shown" : " hidden"));
            if (const char* phase = PhaseAfter(screen.gameObject().name, alpha >= 0.5f)) {
                Add(engine, "phase", {{"name", phase}});
                Say(engine, std::string("phase: ") + phase);
            }
        }
        if (state.alpha < 0.0f) state.settled = alpha;
        state.alpha = alpha;
    };
    for (auto* s : scene->FindObjectsOfType<GameScreen>(true)) visit(*s, s->screenCG);
    for (auto* s : scene->FindObjectsOfType<Portal::GameScreen>(true)) visit(*s, s->screenCG);
    // The hunt's loading panel lies over its onboarding screen and fades on its own.
    for (auto* s : scene->FindObjectsOfType<GamedayProgram::Onboarding>(true))
        if (s->loadingCg) visit(*s->loadingCg, s->loadingCg);
}

void Observer::AfterFrame(engine::Engine& engine) {
    // Only what is new or still unanswered is copied out of the server, not the whole run.
    const std::size_t first = unanswered_.empty() ? requestsSeen_ : unanswered_.front();
    const auto requests = server_.RequestsFrom(first);
    for (; requestsSeen_ < first + requests.size(); ++requestsSeen_) {
        const auto& r = requests[requestsSeen_ - first];
        nlohmann::json headers = nlohmann::json::object();
        for (const auto& [name, value] : r.headers) headers[name] = Lower(name) == kTicketHeader ? "[redacted]" : value;
        Add(engine, "request",
            {{"method", r.method}, {"path", r.path}, {"query", r.query}, {"headers", headers}, {"body", r.body}});
        unanswered_.push_back(requestsSeen_);
    }
    // A slow server answers frames after the request; one that never answers gets no response.
    std::erase_if(unanswered_, [&](std::size_t index) {
        const auto& r = requests[index - first];
        if (r.status == 0) return false;
        Add(engine, "response", {{"path", r.path}, {"status", r.status}, {"bytes", r.bytes}});
        Say(engine, r.method + " " + r.path + (r.query.empty() ? "" : "?" + r.query) + " -> " +
                        std::to_string(r.status) + " (" + std::to_string(r.bytes) + " bytes)");
        return true;
    });
    const auto& calls = java_.calls();
    for (; callsSeen_ < calls.size(); ++callsSeen_) {
        const auto& c = calls[callsSeen_];
        Add(engine, "host", {{"class", c.className}, {"method", c.method}, {"arguments", c.args}});
        Say(engine, "host " + c.className + "." + c.method);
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
    if (app_.quitRequested && !quit_) quit_ = true;
    if (quit_) {
        Add(engine, "quit", nlohmann::json::object());
        Say(engine, "quit: control returns to the host");
    }
}

}  // namespace host
