/*
 * Turns a configuration address into a running scene. Start resolves the address and sends the
 * request; a routine waits for the answer, and OnConfigReceived parses, checks and stores the
 * document before it raises ConfigReady. OnConfigReady then hands pictures to their widgets and
 * the downloader and wires the onboarding, plane and hotspot events. From there events drive the
 * screens: finished downloads lift the loading screen, and the first plane found brings up the
 * generate screen.
 */
#include "kestro/portal/portal_mediator.h"

#include "kestro/images/device_class.h"
#include "kestro/images/image_store.h"
#include "kestro/images/portal_image_downloader.h"
#include "kestro/net/kestro_web_request_cert.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/engine/tween.h"
#include "kestro/platform/json/json_record.h"
#include "kestro/portal/document/config.h"
#include "kestro/portal/document/requested_images.h"
#include "kestro/portal/document/required_records.h"
#include "kestro/shell/launch_keys.h"

namespace kestro::Portal {

void PortalMediator::Start() {
    // The setting is passed in as the fallback for the launch key and is itself an empty text when
    // not set, so the one empty check below covers both sources.
    configURL = LaunchKeys::ConfigUrl(engine::Settings::Current().GetOr(engine::setting::kPortalConfigUrl, ""));
    engine::Log(configURL);
    if (configURL.empty()) {
        const std::string key = std::string("the launch key \"") + LaunchKeys::kConfigUrl + "\"";
        engine::LogError(
            "No portal configuration URL: " +
            (LaunchKeys::Has(LaunchKeys::kConfigUrl)
                 ? key + " holds an empty text"
                 : key + " is absent and the setting " + engine::setting::kPortalConfigUrl + " is not set"));
    } else {
        OnGetConfig();
    }
    if (Config::Instance) Config::Instance->ConfigReady.Add(*this, [this] { OnConfigReady(); });
    if (ImageDownloader::Instance)
        ImageDownloader::Instance->AllImagesDownloaded.Add(*this, [this] { OnAllImagesDownloaded(); });
    SetUpCapture();
}

void PortalMediator::Update() {
    if (engine::Engine::Current().input().KeyPressedThisFrame(engine::KeyName::Escape)) {
        Back();
        return;
    }
    // Polled first, so that ShareWhenWritten sees the newest state of the write and a waiting
    // share need not lose another frame.
    snapshotFile_.Poll();
    ShareWhenWritten();
}

void PortalMediator::OnGetConfig() {
    platform::HttpRequestOptions requestOptions;
    requestOptions.url = configURL;
    requestOptions.certificateHandler = KestroWebRequestCert::Handler();
    // A launch that finds stored pictures will most likely take the document's from disk:
    // connections opened ahead would only cost handshakes that delay the document itself.
    requestOptions.opensConnectionsAhead = !ImageStore(engine::Platform().application->dataDirectory()).HoldsAny();
    StartRoutine(WaitForConfigRequest(engine::Platform().http->Send(std::move(requestOptions))));
    engine::Log("Getting Config");
}

engine::Routine PortalMediator::WaitForConfigRequest(std::shared_ptr<platform::HttpRequest> request) {
    co_await request;
    if (!request->succeeded()) {
        engine::LogError(request->error());
        co_return;
    }
    // Both values are copied out before reset() drops this routine's hold on the request, so the
    // routine does not keep the answer alive while the document is handled.
    const std::string message = request->text();
    const bool fromPublicAddress = request->publicOrigin();
    request.reset();
    engine::Log(message);
    OnConfigReceived(message, fromPublicAddress);
}

void PortalMediator::OnConfigReceived(const std::string& message, bool fromPublicAddress) {
    Portal::ConfigModel model;
    const auto mapped = platform::json::FromJson(message, model);
    if (!mapped) {
        engine::LogError("Model is null");
        engine::LogError(mapped.error);
        return;
    }
    platform::json::LogTypeErrors(mapped);
    // Later code follows records such as global, portal and sponsor without testing them, so a
    // document that lacks a required one has to stop here, before it replaces the stored model.
    if (const auto missing = MissingRequiredRecord(model)) {
        engine::LogError("The portal configuration lacks \"" + *missing + "\"; it is not used");
        return;
    }
    if (!Config::Instance) {
        engine::LogError("The portal scene has no Config to hold its configuration");
        return;
    }
    Config& config = *Config::Instance;
    // The model is moved from, so the lines below must read it through config. Both fields are set
    // before ConfigReady is raised, because its handlers work from them.
    config.ConfigModel = std::move(model);
    config.fromPublicAddress = fromPublicAddress;
    // Before anything is downloaded or looked up: a new checksum empties the image store first.
    const Portal::Global& global = *config.ConfigModel->global;
    ImageStore(engine::Platform().application->dataDirectory())
        .ApplyCacheCheck(global.useCache, global.crc.value_or(""), ImageDownloader::kRules.cacheCheckRemovesPopashot);
    if (config.ConfigReady.HasHandlers()) config.ConfigReady.Invoke();
}

void PortalMediator::OnConfigReady() {
    const Portal::portal& config = *Config::Instance->ConfigModel->portal;
    // The total is handed over before the loop below starts any download, so no picture can finish
    // ahead of it.
    if (ImageDownloader::Instance) ImageDownloader::Instance->TotalImages = config.totalNumberOfImages;

    const bool sponsorShown = config.sponsor->isActive;
    headerSponsor->gameObject().SetActive(sponsorShown);
    shareScreenSponsor->gameObject().SetActive(sponsorShown);

    // The full-screen pictures are the onboarding screen's, the hotspots' the hotspot controller's.
    using Role = RequestedImage::Role;
    for (const RequestedImage& image : RequestedImages(config, DeviceClassName(CurrentDeviceClass()))) {
        const std::string& url = image.url;
        switch (image.role) {
            // One picture feeds two widgets, so the address is set on both but downloaded once.
            case Role::Sponsor:
                headerSponsor->ImageURL(url);
                shareScreenSponsor->ImageURL(url);
                Download(url);
                break;
            case Role::Headline: ShowAndDownload(*headline, url); break;
            case Role::Generate: ShowAndDownload(*generate, url); break;
            case Role::Capture: ShowAndDownload(*capture, url); break;
            // No download is started here for the door, which only gets its address; the dome is
            // the reverse, downloaded with no widget to set.
            case Role::PortalDoor:
                if (portalDoor) portalDoor->SetAsserUrl3D(url, "_MainTex");
                break;
            case Role::Skydome: Download(url); break;
            case Role::Splash:
            case Role::Instructions:
            case Role::Hotspot: break;
        }
    }

    // Tracking has been off since PortalController::Start; from this step on plane changes can be
    // reported and reach OnPlaneFound.
    onboardingScreen->Next.Add(*this, [this] {
        portalController->StartPlaneTracking();
        hintScreen->ShowScreen.Invoke();
    });
    isGeneratePortalShowed = false;
    portalController->PlaneFound.Add(*this, [this] { OnPlaneFound(); });
    hotspotController->HotspotClicked.Add(
        *this, [this](const Portal::hotspotComponent& hotspot) { OnHotspotClicked(hotspot); });
}

void PortalMediator::ShowAndDownload(ServerLoadImage& widget, const std::string& url) {
    widget.ImageURL(url);
    Download(url);
}

void PortalMediator::Download(const std::string& url) {
    if (ImageDownloader::Instance)
        StartRoutine(ImageDownloader::Instance->GetTexture2DFromURL(url, Config::NamesFromPublicAddress()));
}

void PortalMediator::OnAllImagesDownloaded() {
    loadingScreen->HideScreen.Invoke();
    onboardingScreen->HideSplash();
}

void PortalMediator::OnPlaneFound() {
    hintScreen->HideScreen.Invoke();
    // PlaneFound comes with each plane change: after three of them the hint has been told to hide
    // three times, but the generate screen to show only once.
    if (isGeneratePortalShowed) return;
    generatePortal->ShowScreen.Invoke();
    isGeneratePortalShowed = true;
}

void PortalMediator::OnHotspotClicked(const Portal::hotspotComponent& hotspot) {
    if (hotspot.contentType != "video" || !bgAudio) return;
    platform::AudioSource* audio = bgAudio;
    // The fade starts from the present volume, so a source at 0.6 goes from 0.6 to 0 in half a
    // second without a jump. The source itself is captured and is the tween's target, so the fade
    // does not depend on this mediator.
    engine::TweenValue(audio->volume, 0.0f, 0.5, [audio](float volume) { audio->volume = volume; }).SetTarget(*audio);
}

}  // namespace kestro::Portal
