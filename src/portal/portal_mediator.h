#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kestro/images/portal_server_load_image.h"
#include "kestro/platform/ar/plane_detection.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/routine.h"
#include "kestro/platform/engine/texture.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/engine/worker_pool.h"
#include "kestro/platform/http/http_client.h"
#include "kestro/platform/media/video_player.h"
#include "kestro/portal/hotspot_controller.h"
#include "kestro/portal/onboarding_screen.h"
#include "kestro/portal/portal_controller.h"
#include "kestro/portal/snapshot_file.h"
#include "kestro/shell/portal_game_screen.h"
#include "kestro/shell/portal_hint_screen.h"
#include "kestro/shell/portal_loading_screen.h"

namespace kestro::Portal {

// The portal scene's controller: fetches the configuration, starts the downloads and walks the
// user from loading through onboarding and the plane search to the open portal; owns the
// scene's buttons, the snapshot capture and the exit to the host.
class PortalMediator : public engine::Component {
public:
    static constexpr const char* kGalleryAlbum = "Augmented Reality";

    platform::ARPlaneFinder* aRPlaneManager = nullptr;
    LoadingScreen* loadingScreen = nullptr;
    OnboardingScreen* onboardingScreen = nullptr;
    PortalController* portalController = nullptr;
    HotspotController* hotspotController = nullptr;
    HintScreen* hintScreen = nullptr;
    GameScreen* generatePortal = nullptr;
    GameScreen* shareScreen = nullptr;
    engine::Transform* screenshotImage = nullptr;
    engine::Camera* shareTexCam = nullptr;
    engine::Text* mediaSavedText = nullptr;
    // The save button's label: it offers a retry after a refused save.
    engine::Text* saveLabel = nullptr;
    std::shared_ptr<engine::RenderTexture> dynamicRTex;
    GameScreen* captureSection = nullptr;
    engine::Transform* walkThroughText = nullptr;
    engine::Transform* bookATour = nullptr;
    ServerLoadImage* shareScreenSponsor = nullptr;
    ServerLoadImage* headerSponsor = nullptr;
    engine::GameObject* openPortalButton = nullptr;
    ServerLoadImage* portalDoor = nullptr;
    ServerLoadImage* headline = nullptr;
    ServerLoadImage* generate = nullptr;
    ServerLoadImage* capture = nullptr;
    platform::AudioSource* bgAudio = nullptr;
    // Set in Start before the request reads it. When it is empty, Start sends no request.
    std::string configURL;
    // Lets only the first plane show the generate screen; it goes back to false when a
    // configuration becomes ready.
    bool isGeneratePortalShowed = false;
    std::string ScreenshotName = "screenshot.png";
    std::string screenShotPath;
    std::shared_ptr<engine::Texture> screenshotTex;

    void Start() override;
    void Update() override;

    void OnGetConfig();
    engine::Routine WaitForConfigRequest(std::shared_ptr<platform::HttpRequest> request);
    void OnConfigReceived(const std::string& message, bool fromPublicAddress);

    void OnOpenPortalButtonClick();
    void OnClickGeneratePortal();
    void OnClickBookATour();
    void OnClickSponsor();
    void Back();
    void exitKestro();

    void OnClickCapture();
    engine::Routine TakeSnapshot();
    // The target's pixels as an RGB picture; runs on a worker.
    static std::shared_ptr<engine::Texture> toTexture2D(const engine::RenderTexture& rTex);
    void SaveScreenShot();
    void ShareScreenShot();
    void DeleteScreenShot();

private:
    void OnConfigReady();
    void OnAllImagesDownloaded();
    void OnPlaneFound();
    void OnHotspotClicked(const Portal::hotspotComponent& hotspot);
    void Download(const std::string& url);
    void ShowAndDownload(ServerLoadImage& widget, const std::string& url);
    void SetUpCapture();
    void ShowMediaSavedNotice();
    void OnSaveDone(const std::string& error);
    void BackToCaptureSection();
    void ShareWhenWritten();

    struct ShareAsked {
        std::shared_ptr<const engine::Texture> picture;
        std::string fileName;
    };
    SnapshotFile snapshotFile_;
    // Reads the capture target on a worker; no capture draws into it until it is done.
    std::shared_ptr<engine::WorkerJob<std::shared_ptr<engine::Texture>>> converting_;
    std::vector<ShareAsked> sharesAsked_;
    bool saving_ = false;
};

}  // namespace kestro::Portal
