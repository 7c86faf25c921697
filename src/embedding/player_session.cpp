/*
 * Runs one embedded player for a host: it collects launch keys in a store, builds the platform and
 * the module at the start, then turns host calls into engine input, frames and surface changes.
 * NotStarted turns calls made before the start into refusals. The module's frames wait for the
 * camera answer, which also decides between starting the module and quitting. What the module did
 * travels back through DeliverCallbacks and DeliverLog, which call the listener from inside the
 * host's own call; the log buffer is the state guarded by a mutex.
 */
#include "kestro/embedding/player_session.h"

#include "kestro/backends/storage/sqlite_key_value_store.h"
#include "kestro/embedding/drawing_surface_choice.h"
#include "kestro/embedding/setting_check.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/engine/ui_pointer.h"
#include "kestro/platform/graphics/image_codec.h"

namespace kestro::embedding {
namespace {

// Lines a host that does not call in for a long time can hold back; older ones are dropped.
constexpr std::size_t kMostHeldLogLines = 1024;

}  // namespace

std::unique_ptr<PlayerSession> PlayerSession::Open(const std::filesystem::path& dataDirectory,
                                                   const std::filesystem::path& packagedDirectory,
                                                   platform::JavaBridge& java, PlayerListener& listener,
                                                   std::string* error) {
    auto store = backends::storage::OpenDataDirectoryStore(dataDirectory, error);
    if (!store) return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<PlayerSession>(
        new PlayerSession(dataDirectory, packagedDirectory, java, listener, std::move(store)));
}

PlayerSession::PlayerSession(std::filesystem::path dataDirectory, std::filesystem::path packagedDirectory,
                             platform::JavaBridge& java, PlayerListener& listener,
                             std::unique_ptr<platform::KeyValueStore> store)
    : dataDirectory_(std::move(dataDirectory)), packagedDirectory_(std::move(packagedDirectory)), java_(java),
      listener_(listener), pendingStore_(std::move(store)) {
    // Runs on whichever thread logs, so it only stores the line under the lock. At 1024 held lines
    // the oldest is erased before the new one is added, which keeps the count at 1024.
    logSink_ = engine::AddLogSink([this](const engine::LogLine& line) {
        std::lock_guard lock(logMutex_);
        if (logLines_.size() == kMostHeldLogLines) logLines_.erase(logLines_.begin());
        logLines_.push_back(line);
    });
}

// The sink captures this, so it is removed before the members go. Stopping first means lines
// logged during the teardown still find a live buffer, though they are not delivered.
PlayerSession::~PlayerSession() {
    Stop();
    engine::RemoveLogSink(logSink_);
}

// Writes to the pending store before the start and to the platform's afterwards; it is the same
// object, moved by Start.
void PlayerSession::SetLaunchKey(const std::string& name, const std::string& value) { store().SetString(name, value); }

void PlayerSession::SetLaunchKey(const std::string& name, int value) { store().SetInt(name, value); }

// platform_ doubles as the mark of a started session: Start sets it together with module_, and
// Stop clears both. A call after Stop therefore gets this refusal too.
Refusal PlayerSession::NotStarted(const char* call) const {
    if (platform_) return {};
    return Refusal::Misuse(std::string(call) + ": call start first");
}

Refusal PlayerSession::Start(const std::map<std::string, std::string>& settings, int screenWidth, int screenHeight) {
    if (platform_) return Refusal::Misuse("start: the player has already been started");
    // Checked before anything is changed, so a refused start leaves the current settings and the
    // pending store as they were, and the host can try again.
    if (const std::string fault = CheckSettings(settings); !fault.empty())
        return Refusal::BadArgument("start: " + fault);
    auto& current = engine::Settings::Current();
    // Clearing drops values left from before, and the host's settings go in last so that they win
    // over the environment's.
    current.Clear();
    current.LoadEnvironment();
    for (const auto& [name, value] : settings) current.Set(name, value);

    PlayerPlatformOptions options;
    options.dataDirectory = dataDirectory_;
    options.packagedDirectory = packagedDirectory_;
    options.screenWidth = screenWidth;
    options.screenHeight = screenHeight;
    // Only the exact text "false" turns this off. CheckSettings holds the host's value to "true"
    // or "false", but a value from the environment does not pass through it.
    options.android = current.GetOr(engine::setting::kIsAndroid, "true") != "false";
    options.java = &java_;
    // The platform comes first because the module is built on pointers into it.
    platform_ = std::make_unique<PlayerPlatform>(options, std::move(pendingStore_));
    module_ = std::make_unique<shell::Module>(platform_->services());
    // Set before the listener is told, so a host that answers from inside the callback is
    // accepted.
    camera_ = Camera::Asked;
    listener_.OnCameraPermissionNeeded();
    DeliverLog();
    return {};
}

Refusal PlayerSession::SetCameraPermission(bool granted) {
    if (Refusal r = NotStarted("setCameraPermission")) return r;
    // One answer per start: a second one is refused, whether it repeats the first or contradicts
    // it.
    if (camera_ != Camera::Asked)
        return Refusal::Misuse("setCameraPermission: the camera permission was already answered");
    camera_ = granted ? Camera::Granted : Camera::Refused;
    if (granted) {
        module_->Start();
    } else {
        engine::LogError("The camera permission was refused: the module needs the camera and hands control back");
        // Marked before the call, so later frames return early and DeliverCallbacks does not
        // report the quit again. The module is never started on this path.
        quitDelivered_ = true;
        listener_.OnQuit();
    }
    DeliverLog();
    return {};
}

Refusal PlayerSession::Frame(double dt, bool* ran) {
    *ran = false;
    if (Refusal r = NotStarted("frame")) return r;
    if (paused_ || quitDelivered_) return {};
    *ran = true;
    // While the answer is pending only the log is delivered, yet *ran stays true.
    if (camera_ == Camera::Granted) {
        module_->Frame(dt);
        DeliverCallbacks();
    }
    DeliverLog();
    return {};
}

// Each counter holds how many entries of its list the host has been given. With three opened URLs
// and a counter of 1, entries 1 and 2 go out and the counter ends at 3. The lists are only read
// here, and removing entries elsewhere would make the counters skip new ones.
void PlayerSession::DeliverCallbacks() {
    auto& app = platform_->app();
    for (; urlsDelivered_ < app.openedUrls.size(); ++urlsDelivered_)
        listener_.OnOpenUrl(app.openedUrls[urlsDelivered_]);
    const auto& saved = platform_->gallery().saved;
    for (; savesDelivered_ < saved.size(); ++savesDelivered_) listener_.OnSavedToGallery(saved[savesDelivered_].file);
    const auto& shared = platform_->share().shared;
    for (; sharesDelivered_ < shared.size(); ++sharesDelivered_)
        listener_.OnShare(shared[sharesDelivered_].file, shared[sharesDelivered_].mimeType);
    // The quit goes last, so the host first hears of what the same frame opened, saved or shared;
    // no later frame would deliver it.
    if ((app.quitRequested || java_.quitCalled()) && !quitDelivered_) {
        quitDelivered_ = true;
        listener_.OnQuit();
    }
}

// The lines are swapped out under the lock and delivered without it. A listener that logs would
// otherwise lock logMutex_ again on the same thread; its line now waits for the next delivery.
void PlayerSession::DeliverLog() {
    std::vector<engine::LogLine> lines;
    {
        std::lock_guard lock(logMutex_);
        lines.swap(logLines_);
    }
    for (const auto& line : lines) listener_.OnLog(line);
}

Refusal PlayerSession::Touch(int action, int pointerId, glm::vec2 position) {
    // The action is checked before the start, so an unknown number is a bad argument even on a
    // session not yet started.
    const auto known = TouchActionFromNumber(action);
    if (!known)
        return Refusal::BadArgument("touch: action " + std::to_string(action) +
                                    " is not a touch action (MotionEvent's getActionMasked(): 0, 1, 2, 3, 5 or 6)");
    if (Refusal r = NotStarted("touch")) return r;
    auto& input = module_->engine().input();
    // The router decides what a finger's event means for the engine's single pointer. Down and
    // Move both set it pressed at the position, and None leaves it untouched.
    switch (touches_.Route(*known, pointerId)) {
        case PointerChange::Down:
        case PointerChange::Move: input.SetPointer(true, position); break;
        case PointerChange::Up: input.SetPointer(false, position); break;
        case PointerChange::Cancel: input.CancelPointer(); break;
        case PointerChange::None: break;
    }
    return {};
}

Refusal PlayerSession::Back() {
    if (Refusal r = NotStarted("back")) return r;
    module_->engine().input().PressKey(engine::KeyName::Escape);
    return {};
}

Refusal PlayerSession::SurfaceCreated(const platform::HostSurface& surface, int width, int height) {
    if (Refusal r = NotStarted("surfaceCreated")) return r;
    std::string error;
    // A failed attach is a warning and not a refusal: the session goes on, and the screen size is
    // still set below.
    if (!platform_->surface().Attach(surface, width, height, &error))
        engine::LogWarning("The host's surface cannot be drawn on: " + error);
    platform_->app().SetScreenSize(width, height);
    DeliverLog();
    return {};
}

Refusal PlayerSession::SurfaceChanged(int width, int height) {
    if (Refusal r = NotStarted("surfaceChanged")) return r;
    platform_->app().SetScreenSize(width, height);
    platform_->surface().Resize(width, height);
    return {};
}

Refusal PlayerSession::SurfaceDestroyed() {
    if (Refusal r = NotStarted("surfaceDestroyed")) return r;
    platform_->surface().Detach();
    return {};
}

// The module goes first because it uses services the platform owns. Resetting an empty pointer
// does nothing, so a repeated call is harmless.
void PlayerSession::Stop() {
    module_.reset();
    platform_.reset();
}

Refusal PlayerSession::SimulatePlanes(int count) {
    if (Refusal r = NotStarted("planesFound")) return r;
    platform_->ar().ReportNewPlanes(count);
    return {};
}

Refusal PlayerSession::SimulateHit(glm::vec3 position, glm::vec3 euler) {
    if (Refusal r = NotStarted("hitTestsReturn")) return r;
    platform::ARHit hit;
    hit.position = position;
    hit.rotation = engine::QuatFromEuler(euler);
    platform_->ar().SetHits({hit});
    return {};
}

Refusal PlayerSession::SimulateCameraPose(glm::vec3 position, glm::vec3 euler) {
    if (Refusal r = NotStarted("placeCamera")) return r;
    auto* scene = module_->engine().activeScene();
    auto* camera = scene ? engine::FindArCamera(*scene) : nullptr;
    // With no active scene or no AR camera nothing is moved, and the call still counts as carried
    // out.
    if (!camera) return {};
    camera->transform().SetPosition(position);
    camera->transform().SetEulerAngles(euler);
    return {};
}

Refusal PlayerSession::SimulateCameraPicture(const std::filesystem::path& picture) {
    if (Refusal r = NotStarted("cameraPicture")) return r;
    std::string error;
    // Loaded before the AR service is touched, so a file that cannot be read leaves the earlier
    // picture in place.
    auto texture = platform::LoadImageFile(picture, &error);
    if (!texture) return Refusal::BadArgument("cameraPicture: " + error);
    platform_->ar().cameraPicture = std::move(texture);
    return {};
}

// Has no start check: before the start it passes a null scene and a 0 by 0 screen, and the outcome
// comes back as text.
std::string PlayerSession::SimulatePress(const std::string& objectName) {
    auto* scene = module_ ? module_->engine().activeScene() : nullptr;
    const glm::vec2 screen = platform_ ? glm::vec2(platform_->app().screenWidth(), platform_->app().screenHeight())
                                       : glm::vec2(0.0f);
    return engine::PressControlNamed(scene, screen, objectName);
}

// A missing frame or failed write is reported through *saved and a warning, not a refusal. The
// call inside names its namespace because the plain name would find this method.
Refusal PlayerSession::SaveDrawnFrame(const std::filesystem::path& file, bool* saved) {
    *saved = false;
    if (Refusal r = NotStarted("saveDrawnFrame")) return r;
    std::string error;
    *saved = embedding::SaveDrawnFrame(platform_->surface(), file, &error);
    if (!*saved) engine::LogWarning("saveDrawnFrame: " + error);
    DeliverLog();
    return {};
}

}  // namespace kestro::embedding
