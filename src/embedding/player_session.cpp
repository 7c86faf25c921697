/*
 * Runs one module for a host app. The store is opened first so that launch keys can be written
 * before the start; Start moves it into the platform and builds the module on the platform's
 * services. Frame then advances the module and passes its new requests to the listener. The
 * platform and module pointers also serve as state: both are null before Start and after Stop, and
 * the input and simulation calls check them.
 */
#include "embedding/player_session.h"

#include "platform/engine/application.h"
#include "platform/engine/settings.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_pointer.h"
#include "platform/graphics/image_codec.h"

namespace kestro::embedding {

std::unique_ptr<PlayerSession> PlayerSession::Open(const std::filesystem::path& dataDirectory,
                                                   const std::filesystem::path& packagedDirectory,
                                                   engine::JavaBridge& java, PlayerListener& listener,
                                                   std::string* error) {
    auto store = engine::DesktopPlatform::OpenStore(dataDirectory, error);
    if (!store) return nullptr;
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<PlayerSession>(
        new PlayerSession(dataDirectory, packagedDirectory, java, listener, std::move(store)));
}

PlayerSession::PlayerSession(std::filesystem::path dataDirectory, std::filesystem::path packagedDirectory,
                             engine::JavaBridge& java, PlayerListener& listener,
                             std::unique_ptr<engine::KeyValueStore> store)
    : dataDirectory_(std::move(dataDirectory)),
      packagedDirectory_(std::move(packagedDirectory)),
      java_(java),
      listener_(listener),
      pendingStore_(std::move(store)) {}

PlayerSession::~PlayerSession() { Stop(); }

void PlayerSession::SetLaunchKey(const std::string& name, const std::string& value) { store().SetString(name, value); }

void PlayerSession::SetLaunchKey(const std::string& name, int value) { store().SetInt(name, value); }

bool PlayerSession::Start(const std::map<std::string, std::string>& settings, int screenWidth, int screenHeight,
                          std::string* error) {
    // The second test catches a start after Stop: platform_ is null again by then, but the store
    // was moved out by the first start.
    if (platform_ || !pendingStore_) {
        if (error) *error = "the player has already been started";
        return false;
    }
    auto& current = engine::Settings::Current();
    // The order sets the precedence: old values are cleared, the environment is read, and the
    // host's settings come last and so override it.
    current.Clear();
    current.LoadEnvironment();
    for (const auto& [name, value] : settings) current.Set(name, value);

    engine::DesktopPlatformOptions options;
    options.dataDirectory = dataDirectory_;
    options.packagedDirectory = packagedDirectory_;
    options.screenWidth = screenWidth;
    options.screenHeight = screenHeight;
    // Only the exact text "false" turns this off; unset, "False" or "0" leave it on.
    options.android = current.GetOr("is_android", "true") != "false";
    options.caBundle = current.GetOr(engine::setting::kCaBundle, "");
    // The platform gets the watching wrapper, not the host's own bridge; otherwise quitCalled
    // would never see the module's calls.
    options.java = &java_;
    platform_ = std::make_unique<engine::DesktopPlatform>(options, std::move(pendingStore_));
    module_ = std::make_unique<shell::Module>(platform_->services());
    module_->Start();
    return true;
}

bool PlayerSession::Frame(double dt) {
    // The frame that delivers the quit still returns true; the ones after it return false.
    if (!module_ || paused_ || quitDelivered_) return false;
    module_->Frame(dt);
    DeliverCallbacks();
    return true;
}

// The platform's lists are not emptied here; the counters remember how far delivery got. With
// three saved files and savesDelivered_ at 2, only the entry at index 2 is passed on. The quit
// goes last, so the host hears the frame's other requests first.
void PlayerSession::DeliverCallbacks() {
    auto& app = platform_->app();
    for (; urlsDelivered_ < app.openedUrls.size(); ++urlsDelivered_) listener_.OnOpenUrl(app.openedUrls[urlsDelivered_]);
    const auto& saved = platform_->gallery().saved;
    for (; savesDelivered_ < saved.size(); ++savesDelivered_) listener_.OnSavedToGallery(saved[savesDelivered_].file);
    const auto& shared = platform_->share().shared;
    for (; sharesDelivered_ < shared.size(); ++sharesDelivered_)
        listener_.OnShare(shared[sharesDelivered_].file, shared[sharesDelivered_].mimeType);
    if ((app.quitRequested || java_.quitCalled()) && !quitDelivered_) {
        // Set before the call, so the quit is not delivered again even if OnQuit throws.
        quitDelivered_ = true;
        listener_.OnQuit();
    }
}

void PlayerSession::Touch(TouchPhase phase, int pointerId, glm::vec2 position) {
    if (!module_) return;
    // The module follows one pointer: the first one down, until it lifts.
    if (phase == TouchPhase::Down && primaryPointer_ < 0) primaryPointer_ = pointerId;
    // If pointer 5 goes down first, pointer 7 is ignored. After 5 lifts, 7 is followed only once
    // it sends a new Down.
    if (pointerId != primaryPointer_) return;
    const bool down = phase != TouchPhase::Up;
    module_->engine().input().SetPointer(down, position);
    if (!down) primaryPointer_ = -1;
}

void PlayerSession::Back() {
    if (module_) module_->engine().input().PressKey(engine::KeyName::Escape);
}

void PlayerSession::SurfaceChanged(int width, int height) {
    if (platform_) platform_->app().SetScreenSize(width, height);
}

void PlayerSession::Stop() {
    // The module goes first because it was built on the platform's services. Resetting a null
    // pointer does nothing, so the destructor can call this after an explicit stop.
    module_.reset();
    platform_.reset();
}

void PlayerSession::SimulatePlanes(int count) {
    if (platform_) platform_->ar().ReportNewPlanes(count);
}

void PlayerSession::SimulateHit(glm::vec3 position, glm::vec3 euler) {
    if (!platform_) return;
    engine::ARHit hit;
    hit.position = position;
    hit.rotation = engine::QuatFromEuler(euler);
    platform_->ar().SetHits({hit});
}

void PlayerSession::SimulateCameraPose(glm::vec3 position, glm::vec3 euler) {
    auto* scene = module_ ? module_->engine().activeScene() : nullptr;
    auto* camera = scene ? engine::FindArCamera(*scene) : nullptr;
    // Without a running module, an active scene or an AR camera the pose is dropped silently.
    if (!camera) return;
    camera->transform().SetPosition(position);
    camera->transform().SetEulerAngles(euler);
}

bool PlayerSession::SimulateCameraPicture(const std::filesystem::path& picture, std::string* error) {
    if (!platform_) {
        if (error) *error = "the player has not been started";
        return false;
    }
    auto texture = engine::LoadImageFile(picture, error);
    if (!texture) return false;
    // Replaced only after the file has loaded, so a failed load keeps the previous picture.
    platform_->ar().cameraPicture = std::move(texture);
    return true;
}

std::string PlayerSession::SimulatePress(const std::string& objectName) {
    // Before the start the scene is null and the screen size zero; both are passed on, and the
    // answer still comes from PressControlNamed.
    auto* scene = module_ ? module_->engine().activeScene() : nullptr;
    const glm::vec2 screen = platform_ ? glm::vec2(platform_->app().screenWidth(), platform_->app().screenHeight())
                                       : glm::vec2(0.0f);
    return engine::PressControlNamed(scene, screen, objectName);
}

}  // namespace kestro::embedding
