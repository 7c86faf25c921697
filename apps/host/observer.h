#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content_server/content_server.h"
#include "host/account.h"
#include "host/address_fields.h"
#include "host/client_traffic.h"
#include "host/event_log.h"
#include "kestro/backends/desktop/directory_gallery.h"
#include "kestro/backends/desktop/recording_java_host.h"
#include "kestro/platform/device/gallery.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/java/java_bridge.h"

namespace kestro::host {

// Watches the running module and turns what it sees into events and the readable account.
class Observer {
public:
    Observer(EventLog& log, kestro::content::ContentServer& server, ClientTraffic& traffic,
             backends::desktop::RecordingJavaHost& java, engine::DesktopApplication& app,
             backends::desktop::DirectoryGallery& gallery, backends::desktop::DirectoryShareSheet& share,
             Account& account);

    void OnLog(engine::Engine& engine, const engine::LogLine& line);
    void OnScene(engine::Engine& engine, const engine::SceneLoaded& scene);
    void OnAction(engine::Engine& engine, const std::string& action, const nlohmann::json& fields);
    // Collects requests, host calls, screens, players, opened pages, gallery and share files.
    void AfterFrame(engine::Engine& engine);
    // At the end of the run: what a loading screen still shown waits for, and the summary.
    void Finish(engine::Engine& engine);
    bool quit() const { return quit_; }
    // Where the content's addresses are written, so a warning or error naming one says the field.
    void KnowFields(AddressFields fields) { fields_ = std::move(fields); }
    // Address paths of what the host's server was asked for, and of pictures from the disk cache.
    const std::set<std::string>& requestedPaths() const { return requestedPaths_; }
    const std::set<std::string>& cachedPaths() const { return imagesSeen_; }
    // A warning of the host's own, in the account and the event log.
    void Warn(engine::Engine& engine, const std::string& text);

private:
    void Add(engine::Engine& engine, const std::string& type, nlohmann::json fields);
    void Say(engine::Engine& engine, const std::string& text);
    void ObserveRequests(engine::Engine& engine);
    void ObserveClient(engine::Engine& engine);
    void ObserveCacheHits(engine::Engine& engine);
    void ObserveScreens(engine::Engine& engine);
    void ObservePlayers(engine::Engine& engine);
    void WatchDownloaders(engine::Engine& engine);
    void Phase(engine::Engine& engine, const std::string& name);
    void SayLoadingWaits(engine::Engine& engine);
    void SaySummary(engine::Engine& engine);

    EventLog& log_;
    kestro::content::ContentServer& server_;
    ClientTraffic& traffic_;
    AddressFields fields_;
    backends::desktop::RecordingJavaHost& java_;
    engine::DesktopApplication& app_;
    backends::desktop::DirectoryGallery& gallery_;
    backends::desktop::DirectoryShareSheet& share_;
    Account& account_;

    std::size_t requestsSeen_ = 0;
    std::vector<std::size_t> unanswered_;     // indices of requests seen without an answer yet
    std::map<std::string, int> failedPaths_;  // path -> the error status it was answered with
    std::set<std::string> requestedPaths_;
    std::size_t responseBytes_ = 0;
    // The module's own client: requests it completed (those to other servers too), the
    // connections it opened and how many of them were warm-ups.
    int clientRequests_ = 0;
    int elsewhereRequests_ = 0;
    int connections_ = 0;
    int warmUps_ = 0;
    std::vector<std::string> announcedImages_;  // addresses the texture caches made available
    std::set<std::string> imagesSeen_;
    int cacheHits_ = 0;
    std::size_t callsSeen_ = 0;
    std::size_t urlsSeen_ = 0;
    std::size_t galleryToSee_ = 0;
    std::size_t sharesSeen_ = 0;
    // Screens and players by address, with the life token of the object seen there: an object
    // made where a destroyed one was is a new one.
    struct ScreenState {
        std::weak_ptr<int> life;
        std::string name;
        float alpha = -1.0f;
        float settled = -1.0f;
        double changedAt = 0.0;  // when the alpha left its settled value
    };
    std::map<const void*, ScreenState> screens_;
    std::map<const void*, std::weak_ptr<int>> players_;
    std::vector<std::pair<std::string, double>> phases_;  // first time of each phase
    bool quit_ = false;
};

}  // namespace kestro::host
