/*
 * Drives the hunt scene from activation to exit. The first activation hooks the target slots and
 * waits for the configuration; once that is ready, the feed handlers are attached and tracking
 * starts. Each feed then fills its part of the scene: the onboarding feed the screen and ghost
 * image, the marker feed the slots and the picture cache. Back is polled in Update and goes to the
 * host only when the navigation has not taken it.
 */
#include "kestro/program/mediator.h"

#include <utility>

#include "kestro/analytics/native_analytics.h"
#include "kestro/images/gameday_image_downloader.h"
#include "kestro/net/program_config.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/input.h"
#include "kestro/platform/engine/log.h"
#include "kestro/shell/host_interface.h"

namespace kestro {

namespace {

// An empty address hides the widget; any other is loaded and shown on it.
void ShowOrHide(GamedayProgram::ServerLoadImage* widget, const std::string& url) {
    if (!widget) return;
    if (url.empty()) widget->gameObject().SetActive(false);
    else widget->SetAssetUrl(url, OnboardingFetcher::ModelNamesFromPublicAddress());
}

}  // namespace

void Mediator::OnEnable() {
    // The exchange returns the previous value, so only the first enable gets past here. A second
    // pass would add every handler again and hide slots that SetImageTargets has already
    // activated.
    if (std::exchange(activated_, true)) return;
    for (GamedayProgram::TargetSlot* slot : imageTargetControllers) {
        slot->TargetFound.Add(*this, [this](engine::GameObject& target) { OnTrackingFound(target); });
        slot->TargetLost.Add(*this, [this](engine::GameObject& target) { OnTrackingLost(target); });
        // Slots start hidden and SetImageTargets activates those that receive a record. With five
        // slots and three records, the last two stay inactive.
        slot->gameObject().SetActive(false);
    }
    if (!GamedayProgram::Config::Instance) {
        engine::LogError("Mediator found no GamedayProgram Config in the scene; the hunt never starts");
        return;
    }
    GamedayProgram::Config::Instance->ConfigReady.Add(*this, [this] { OnConfigReady(); });
}

// A missing fetcher is only logged, so the other feed and the tracking still start.
void Mediator::OnConfigReady() {
    engine::Log("Config Init");
    if (OnboardingFetcher::Instance)
        OnboardingFetcher::Instance->ResponseReceived.Add(
            *this, [this](const OnboardingDataModel& model) { OnOnboardingFetched(model); });
    else engine::LogError("Mediator found no OnboardingFetcher; the onboarding screen stays on its loading panel");
    if (MarkerDataFetcher::Instance)
        MarkerDataFetcher::Instance->ResponseReceived.Add(
            *this, [this](const MarkerDataModel& model) { OnMarkersFetched(model); });
    else engine::LogError("Mediator found no MarkerDataFetcher; no marker can be recognised");
    // A warm-up of the video decoder; a player without a clip has nothing to warm up.
    if (videoPlayer && !videoPlayer->url.empty()) {
        videoPlayer->Play();
        videoPlayer->Stop();
    }
    StartTracking();
}

// Each part is optional and passed over when absent. The kit is initialised before the tracker,
// camera and session are started.
void Mediator::StartTracking() {
    if (platform::ImageTrackingKit* kit = engine::Platform().tracking) kit->Initialize();
    else engine::LogError("No image-tracking kit on this platform; markers cannot be recognised");
    if (imageTrackerFrameFilter) imageTrackerFrameFilter->StartTracker();
    if (videoCameraDevice) videoCameraDevice->StartCamera();
    if (arSession) arSession->StartSession();
}

void Mediator::OnOnboardingFetched(const OnboardingDataModel& model) {
    engine::Log("Onboaring fetched");
    // Static, so the reference bound to it below stays valid. With an empty list this default
    // record is used and StartOnboarding still runs, which is what removes the loading panel.
    static const kestro::onboarding kNothingToShow;
    if (model.data.empty())
        engine::LogWarning("The onboarding list is empty: the onboarding runs without its pictures");
    const kestro::onboarding& record = model.data.empty() ? kNothingToShow : model.data.front();
    if (!onboarding) {
        engine::LogError("Mediator has no onboarding screen to feed");
        return;
    }
    ShowOrHide(onboarding->splash, record.splash_image_url);
    ShowOrHide(onboarding->instructions, record.instructions_image_url);
    ShowOrHide(ghostImage, record.ghost_image_url);
    onboarding->StartOnboarding();
}

void Mediator::OnMarkersFetched(const MarkerDataModel& model) {
    // Slots are bound first. The loop below then covers the whole list, so a record beyond the
    // last slot still has its picture cached.
    SetImageTargets();
    GamedayProgram::ImageDownloader* cache = GamedayProgram::ImageDownloader::Instance.get();
    for (const db_marker& record : model.data) {
        const std::string& url = record.ar_image_url;
        if (url.empty()) continue;
        if (!cache) {
            engine::LogError("Mediator found no GamedayProgram ImageDownloader; " + url + " is not cached ahead");
            continue;
        }
        StartRoutine(cache->GetTexture2DFromURL(url, MarkerDataFetcher::ModelNamesFromPublicAddress()));
    }
}

void Mediator::Update() {
    if (!engine::Engine::Current().input().KeyPressedThisFrame(engine::KeyName::Escape)) return;
    // A true result means the navigation has used up this Back, so the hunt stays open.
    if (navigation && navigation->Back()) return;
    QuitKestro();
}

void Mediator::QuitKestro() {
    engine::Log("QuitKestro: handing control back to the host");
    QuitThroughHostDispatcher();
}

// Quits the application directly, unlike QuitKestro, which goes through the host dispatcher.
void Mediator::OnClickBack() { engine::Platform().application->Quit(); }

// A failed result is logged and still returned, so the caller has to test it before use.
platform::JavaResult Mediator::GetCurrentActivity() {
    platform::JavaResult activity = HostInterface::CurrentActivity();
    if (!activity) engine::LogError("Cannot read the current activity: " + activity.error);
    return activity;
}

}  // namespace kestro
