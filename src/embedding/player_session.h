#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <glm/glm.hpp>

#include "backends/desktop/desktop_platform.h"
#include "embedding/host_quit_watch.h"
#include "platform/java/java_bridge.h"
#include "platform/storage/key_value_store.h"
#include "shell/module/module.h"

namespace kestro::embedding {

// What the module asks of the host app, delivered on the host's thread during a frame. The
// quit arrives once, whether the module quit itself or told the host's dispatcher to.
class PlayerListener {
public:
    virtual ~PlayerListener() = default;
    virtual void OnQuit() = 0;
    virtual void OnOpenUrl(const std::string& url) = 0;
    virtual void OnSavedToGallery(const std::filesystem::path& file) = 0;
    virtual void OnShare(const std::filesystem::path& file, const std::string& mimeType) = 0;
};

enum class TouchPhase { Down, Move, Up };

// One embedded run of the module, driven by the host app: launch keys written into the module's
// store, a start, then frames, touches and Back from the host's thread, callbacks after each
// frame. Every call must come from the thread that opened the session (CalledOnOwnThread).
class PlayerSession {
public:
    // Null with *error set when the data directory or its store cannot be opened.
    static std::unique_ptr<PlayerSession> Open(const std::filesystem::path& dataDirectory,
                                               const std::filesystem::path& packagedDirectory,
                                               engine::JavaBridge& java, PlayerListener& listener, std::string* error);
    ~PlayerSession();

    bool CalledOnOwnThread() const { return std::this_thread::get_id() == owner_; }

    void SetLaunchKey(const std::string& name, const std::string& value);
    void SetLaunchKey(const std::string& name, int value);
    // Applies the deployment settings and starts the module at its first scene; false with
    // *error set when it already started or the platform cannot be opened.
    bool Start(const std::map<std::string, std::string>& settings, int screenWidth, int screenHeight,
               std::string* error);
    // Runs one frame of dt seconds and delivers the callbacks it caused. False when no frame
    // ran: not started, paused, stopped or quit.
    bool Frame(double dt);
    void Touch(TouchPhase phase, int pointerId, glm::vec2 position);
    void Back();
    void SurfaceChanged(int width, int height);
    void Pause() { paused_ = true; }
    void Resume() { paused_ = false; }
    // Ends the module; later frames do nothing. Safe to call more than once.
    void Stop();
    // Build index of the active scene; -1 before the start or after the stop.
    int scene() const { return module_ ? module_->scene() : -1; }

    // The desktop platform's simulated services, for hosts and tests on a desktop machine.
    void SimulatePlanes(int count);
    void SimulateHit(glm::vec3 position, glm::vec3 euler);
    void SimulateCameraPose(glm::vec3 position, glm::vec3 euler);
    bool SimulateCameraPicture(const std::filesystem::path& picture, std::string* error);
    // Presses the button on the named object; the outcome in words ("done", or why not).
    std::string SimulatePress(const std::string& objectName);

private:
    PlayerSession(std::filesystem::path dataDirectory, std::filesystem::path packagedDirectory,
                  engine::JavaBridge& java, PlayerListener& listener, std::unique_ptr<engine::KeyValueStore> store);
    engine::KeyValueStore& store() { return platform_ ? platform_->store() : *pendingStore_; }
    void DeliverCallbacks();

    std::thread::id owner_ = std::this_thread::get_id();
    std::filesystem::path dataDirectory_;
    std::filesystem::path packagedDirectory_;
    HostQuitWatch java_;
    PlayerListener& listener_;
    std::unique_ptr<engine::KeyValueStore> pendingStore_;  // until the start hands it to the platform
    std::unique_ptr<engine::DesktopPlatform> platform_;
    std::unique_ptr<shell::Module> module_;
    bool paused_ = false;
    bool quitDelivered_ = false;
    int primaryPointer_ = -1;
    std::size_t urlsDelivered_ = 0;
    std::size_t savesDelivered_ = 0;
    std::size_t sharesDelivered_ = 0;
};

}  // namespace kestro::embedding
