#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/event_log.h"
#include "platform/device/gallery.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/java/java_bridge.h"
#include "support/test_server.h"

namespace host {

// Watches the running module and turns what it sees into events and the readable account.
class Observer {
public:
    Observer(EventLog& log, kestro::test::TestServer& server, engine::RecordingJavaHost& java,
             engine::DesktopApplication& app, engine::DirectoryGallery& gallery, engine::DirectoryShareSheet& share,
             std::ostream* account);

    void OnLog(engine::Engine& engine, const engine::LogLine& line);
    void OnScene(engine::Engine& engine, const engine::SceneLoaded& scene);
    void OnAction(engine::Engine& engine, const std::string& action, const nlohmann::json& fields);
    // Collects requests, host calls, screens, opened pages, gallery and share files.
    void AfterFrame(engine::Engine& engine);
    bool quit() const { return quit_; }

private:
    void Add(engine::Engine& engine, const std::string& type, nlohmann::json fields);
    void Say(engine::Engine& engine, const std::string& text);
    void ObserveScreens(engine::Engine& engine);

    EventLog& log_;
    kestro::test::TestServer& server_;
    engine::RecordingJavaHost& java_;
    engine::DesktopApplication& app_;
    engine::DirectoryGallery& gallery_;
    engine::DirectoryShareSheet& share_;
    std::ostream* account_;

    std::size_t requestsSeen_ = 0;
    std::vector<std::size_t> unanswered_;  // indices of requests seen without an answer yet
    std::size_t callsSeen_ = 0;
    std::size_t urlsSeen_ = 0;
    std::size_t galleryToSee_ = 0;
    std::size_t sharesSeen_ = 0;
    struct ScreenState {
        float alpha = -1.0f;
        float settled = -1.0f;
    };
    std::map<const void*, ScreenState> screens_;
    bool quit_ = false;
};

}  // namespace host
