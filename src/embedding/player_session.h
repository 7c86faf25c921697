#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <glm/glm.hpp>

#include "kestro/embedding/host_quit_watch.h"
#include "kestro/embedding/player_platform.h"
#include "kestro/embedding/touch_router.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/graphics/drawing_surface.h"
#include "kestro/platform/java/java_bridge.h"
#include "kestro/platform/storage/key_value_store.h"
#include "kestro/shell/module/module.h"

namespace kestro::embedding {

// What the module asks of the host app, delivered on the host's thread after a start or a
// frame. The quit arrives once, whether the module quit itself or told the host's dispatcher to.
class PlayerListener {
public:
    virtual ~PlayerListener() = default;
    virtual void OnQuit() = 0;
    virtual void OnOpenUrl(const std::string& url) = 0;
    virtual void OnSavedToGallery(const std::filesystem::path& file) = 0;
    virtual void OnShare(const std::filesystem::path& file, const std::string& mimeType) = 0;
    virtual void OnCameraPermissionNeeded() = 0;
    virtual void OnLog(const engine::LogLine& line) = 0;
};

// Why a call was not carried out: the caller used the player out of order, or passed an
// argument that breaks a rule. The message names the call and the rule.
struct Refusal {
    enum class Kind { None, Misuse, BadArgument };
    Kind kind = Kind::None;
    std::string message;

    explicit operator bool() const { return kind != Kind::None; }
    static Refusal Misuse(std::string message) { return {Kind::Misuse, std::move(message)}; }
    static Refusal BadArgument(std::string message) { return {Kind::BadArgument, std::move(message)}; }
};

// One embedded run of the module, driven by the host app: launch keys written into the module's
// store, a start, then frames, touches, surface changes and Back from the host's thread. The
// start asks the host for the camera; no frame of the module runs until it is granted, and a
// refusal hands control back. Every call must come from the thread that opened the session;
// sizes and times come checked by the Java door.
class PlayerSession {
public:
    // Null with *error set when the data directory or its store cannot be opened.
    static std::unique_ptr<PlayerSession> Open(const std::filesystem::path& dataDirectory,
                                               const std::filesystem::path& packagedDirectory,
                                               platform::JavaBridge& java, PlayerListener& listener,
                                               std::string* error);
    ~PlayerSession();
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

    bool CalledOnOwnThread() const { return std::this_thread::get_id() == owner_; }

    void SetLaunchKey(const std::string& name, const std::string& value);
    void SetLaunchKey(const std::string& name, int value);
    // Checks the settings, applies them and starts the module at its first scene.
    Refusal Start(const std::map<std::string, std::string>& settings, int screenWidth, int screenHeight);
    Refusal SetCameraPermission(bool granted);
    // Runs one frame of dt seconds and delivers what it caused. *ran is false when no frame ran:
    // paused or quit (a frame waiting for the camera permission counts as run).
    Refusal Frame(double dt, bool* ran);
    Refusal Touch(int action, int pointerId, glm::vec2 position);
    Refusal Back();
    Refusal SurfaceCreated(const platform::HostSurface& surface, int width, int height);
    Refusal SurfaceChanged(int width, int height);
    Refusal SurfaceDestroyed();
    void Pause() { paused_ = true; }
    void Resume() { paused_ = false; }
    // Ends the module; later frames do nothing. Safe to call more than once.
    void Stop();
    // Build index of the active scene; -1 before the start or after the stop.
    int scene() const { return module_ ? module_->scene() : -1; }

    // The simulated AR service and controls, for desktop hosts and tests.
    Refusal SimulatePlanes(int count);
    Refusal SimulateHit(glm::vec3 position, glm::vec3 euler);
    Refusal SimulateCameraPose(glm::vec3 position, glm::vec3 euler);
    Refusal SimulateCameraPicture(const std::filesystem::path& picture);
    // Presses the button on the named object; the outcome in words ("done", or why not).
    std::string SimulatePress(const std::string& objectName);
    // Writes the last frame drawn on the host's surface as an image file; *saved false when none was.
    Refusal SaveDrawnFrame(const std::filesystem::path& file, bool* saved);

private:
    enum class Camera { Unasked, Asked, Granted, Refused };

    PlayerSession(std::filesystem::path dataDirectory, std::filesystem::path packagedDirectory,
                  platform::JavaBridge& java, PlayerListener& listener, std::unique_ptr<platform::KeyValueStore> store);
    platform::KeyValueStore& store() { return platform_ ? platform_->store() : *pendingStore_; }
    Refusal NotStarted(const char* call) const;
    void DeliverCallbacks();
    void DeliverLog();

    std::thread::id owner_ = std::this_thread::get_id();
    std::filesystem::path dataDirectory_;
    std::filesystem::path packagedDirectory_;
    HostQuitWatch java_;
    PlayerListener& listener_;
    std::unique_ptr<platform::KeyValueStore> pendingStore_;  // until the start hands it to the platform
    std::unique_ptr<PlayerPlatform> platform_;
    std::unique_ptr<shell::Module> module_;
    TouchRouter touches_;
    Camera camera_ = Camera::Unasked;
    bool paused_ = false;
    bool quitDelivered_ = false;
    std::size_t urlsDelivered_ = 0;
    std::size_t savesDelivered_ = 0;
    std::size_t sharesDelivered_ = 0;
    // Log lines come from any thread; they reach the host on its own, after the call that saw them.
    std::mutex logMutex_;
    std::vector<engine::LogLine> logLines_;
    int logSink_ = -1;
};

}  // namespace kestro::embedding
