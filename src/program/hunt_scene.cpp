/*
 * Builds the whole hunt scene in code: services first, then the AR objects, the canvas, and
 * finally the controllers that tie them together. The helpers each create one widget and return
 * the component that the controllers need. Render textures are shared between the player that
 * draws into them and the image that displays them. Creation order carries meaning twice, for the
 * ConfigReady subscriptions and for which canvas child lies on top.
 */
#include "kestro/program/hunt_scene.h"

#include <cstdint>
#include <memory>

#include "kestro/analytics/native_analytics.h"
#include "kestro/images/gameday_asset_bundle_manager.h"
#include "kestro/images/gameday_image_downloader.h"
#include "kestro/net/checkpoints_data_fetcher.h"
#include "kestro/net/marker_data_fetcher.h"
#include "kestro/net/onboarding_fetcher.h"
#include "kestro/net/player_data_fetcher.h"
#include "kestro/net/program_config.h"
#include "kestro/net/user_profile_data_fetcher.h"
#include "kestro/platform/ar/image_tracking.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/engine/texture.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/media/video_player.h"
#include "kestro/program/checkpoint_controller.h"
#include "kestro/program/hunt_scene_pieces.h"
#include "kestro/program/language_manager.h"
#include "kestro/program/mediator.h"

namespace kestro::GamedayProgram {
namespace {

using namespace HuntScenePieces;

// Both video sizes are 16:9, as is the feedback widget's 960 by 540, so its clip fills the widget
// without distortion.
constexpr int kFeedbackWidth = 320;
constexpr int kFeedbackHeight = 180;
constexpr int kMainVideoWidth = 640;
constexpr int kMainVideoHeight = 360;
constexpr int kIconSize = 64;
constexpr std::uint8_t kLockedShade = 96;
constexpr int kBackTextSize = 40;

std::shared_ptr<engine::Texture> LockedIcon() {
    auto texture = std::make_shared<engine::Texture>(kIconSize, kIconSize);
    auto& pixels = texture->pixels();
    // Four bytes a pixel: the same shade in red, green and blue gives grey, and 255 makes it
    // opaque.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = pixels[i + 1] = pixels[i + 2] = kLockedShade;
        pixels[i + 3] = 255;
    }
    texture->name = "Locked";
    return texture;
}

void FitTo(engine::GameObject& object, const std::shared_ptr<engine::RenderTexture>& picture) {
    auto& fitter = object.AttachComponent<engine::AspectKeeper>();
    fitter.aspectMode = engine::AspectRule::FitInParent;
    // Cast before dividing, since integer division would turn 640 / 360 into 1 instead of about
    // 1.78.
    fitter.aspectRatio = static_cast<float>(picture->width()) / static_cast<float>(picture->height());
}

// The ghost picture in the middle of the camera view, kept clear of the navigation strip
// and the banner, its shape kept.
ServerLoadImage& GhostImage(engine::Scene& scene, engine::Transform& canvas) {
    auto& area = UiObject(scene, "GhostArea", canvas);
    // The last pair is the inset from the right and top: 320 is the banner's height of 240 plus a
    // margin of 80. The bottom inset likewise adds 80 to the navigation strip.
    engine::StretchBetween(area, glm::vec2(0.0f), glm::vec2(1.0f), {80.0f, kNavHeight + 80.0f}, {80.0f, 320.0f});
    auto& ghost = ImageWidget(scene, "GhostImage", area.transform());
    // Relies on ImageWidget having put a RawImage on the same object, as the result is used
    // without a check.
    ghost.gameObject().FindComponent<engine::RawImage>()->keepAspect = true;
    return ghost;
}

// A strip across the top; the picture keeps its shape inside it.
ServerLoadImage& Banner(engine::Scene& scene, engine::Transform& canvas) {
    auto& banner = ImageWidget(scene, "Banner", canvas);
    // Both anchors lie on the top edge, so the width follows the canvas while the height stays at
    // 240.
    engine::StretchBetween(banner.gameObject(), {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, -240.0f}, glm::vec2(0.0f));
    banner.gameObject().FindComponent<engine::RawImage>()->keepAspect = true;
    return banner;
}

// Shows what `picture` receives; with a surface child faded out until something plays.
platform::VideoPlayer& MainVideoPlayer(engine::Scene& scene, engine::Transform& canvas,
                                       const std::shared_ptr<engine::RenderTexture>& picture) {
    // The player sits on an object filling the area above the navigation strip, and the visible
    // surface is a child. That lets FitTo shape the surface to the video while the parent keeps
    // the full area to fit into.
    auto& object = UiObject(scene, "MainVideoPlayer", canvas);
    engine::StretchBetween(object, glm::vec2(0.0f), glm::vec2(1.0f), {0.0f, kNavHeight}, glm::vec2(0.0f));
    auto& player = object.AttachComponent<platform::VideoPlayer>();
    player.drawTarget = picture;
    auto& surface = UiObject(scene, "MainVideoSurface", object.transform()).AttachComponent<engine::RawImage>();
    surface.renderTexture = picture;
    surface.SetAlpha(0.0f);
    FitTo(surface.gameObject(), picture);
    return player;
}

// Inactive until a scan is answered; a tap on it confirms a right scan.
platform::VideoPlayer& FeedbackVideo(engine::Scene& scene, engine::Transform& canvas,
                                     const std::shared_ptr<engine::RenderTexture>& picture) {
    auto& object = UiObject(scene, "FeedbackVideo", canvas);
    // Raised by half the strip's height, which centres the clip in the space above the navigation
    // strip.
    engine::PlaceAt(object, {0.5f, 0.5f}, {0.0f, kNavHeight * 0.5f}, {960.0f, 540.0f});
    auto& player = object.AttachComponent<platform::VideoPlayer>();
    player.drawTarget = picture;
    object.AttachComponent<engine::RawImage>().renderTexture = picture;
    // The button and the canvas group must be on the player's own object: CheckpointController
    // finds both through the player.
    object.AttachComponent<engine::Button>();
    // Starts transparent; DeplayedVideoPlay fades it in after activating the object.
    object.AttachComponent<engine::CanvasGroup>().alpha = 0.0f;
    object.SetActive(false);
    return player;
}

}  // namespace

void BuildHuntScene(engine::Scene& scene) {
    // Created in the order they subscribe to ConfigReady: the feeds, the profile, the texture
    // cache (whose checksum rule runs first in any case), the controller, the languages.
    scene.CreateGameObject("Config").AttachComponent<Config>();
    auto& server = scene.CreateGameObject("ServerCommunication");
    server.AttachComponent<CheckpointsDataFetcher>();
    server.AttachComponent<MarkerDataFetcher>();
    server.AttachComponent<OnboardingFetcher>();
    server.AttachComponent<PlayerDataFetcher>();
    server.AttachComponent<UserProfileDataFetcher>();
    scene.CreateGameObject("ImageDownloader").AttachComponent<ImageDownloader>();
    // Its package is fetched only when something calls StartAssetBundleDownload.
    scene.CreateGameObject("AssetBundleManager").AttachComponent<GamedayAssetBundleManager>().AssetBundleUrl =
        engine::Settings::Current().GetOr(engine::setting::kAssetBundleUrl, "");
    scene.CreateGameObject("NativeAnalytics").AttachComponent<NativeAnalytics>();

    auto& session = scene.CreateGameObject("ARSession").AttachComponent<platform::ARSession>();
    auto& arCamera = scene.CreateGameObject("ARCamera");
    arCamera.AttachComponent<engine::Camera>().showsCameraPicture = true;
    auto& cameraDevice = arCamera.AttachComponent<platform::CameraDevice>();
    auto& tracker = arCamera.AttachComponent<platform::ImageTrackerFrameFilter>();
    // One set of target slots, handed to the mediator below together with the tracker.
    const auto slots = BuildTargetSlots(scene, kHuntTargetSlots);

    auto& canvas = scene.CreateGameObject("HuntCanvas");
    canvas.AttachComponent<engine::Canvas>();
    canvas.AttachComponent<engine::CanvasScaling>();
    auto mainPicture = std::make_shared<engine::RenderTexture>(kMainVideoWidth, kMainVideoHeight);
    // From here on, a canvas child created later lies over the earlier ones: main video, ghost,
    // banner, screens, feedback clip, onboarding, back button. Moving a line changes what covers
    // what.
    auto& mainVideo = MainVideoPlayer(scene, canvas.transform(), mainPicture);
    auto& ghost = GhostImage(scene, canvas.transform());
    auto& banner = Banner(scene, canvas.transform());
    auto& navigation = BuildHuntScreens(scene, canvas.transform());
    // The player draws into this texture, the widget's image shows it, and the controller receives
    // it as rt. All three must share the one object.
    auto feedbackPicture = std::make_shared<engine::RenderTexture>(kFeedbackWidth, kFeedbackHeight);
    auto& feedback = FeedbackVideo(scene, canvas.transform(), feedbackPicture);
    auto& onboarding = BuildOnboarding(scene, canvas.transform());
    // Last, over every screen and the onboarding: a way out from the first frame.
    auto& back = UiObject(scene, "BackButton", canvas.transform());
    // Anchored to the top left corner, 24 to the right and 40 down; y grows upwards, hence the
    // minus sign.
    engine::PlaceAt(back, {0.0f, 1.0f}, {24.0f, -40.0f}, {150.0f, 90.0f});
    back.AttachComponent<engine::Image>().color = kButtonShade;
    Label(scene, "Label", back.transform(), "Back", kBackTextSize);

    // feedbackVideoPlayer has to be set before the controller's OnEnable runs, because that looks
    // up the confirm button a single time and does not try again.
    auto& checkpoints = scene.CreateGameObject("CheckpointController").AttachComponent<CheckpointController>();
    checkpoints.lockedTex = LockedIcon();
    checkpoints.rt = feedbackPicture;
    checkpoints.feedbackVideoPlayer = &feedback;
    checkpoints.ghostImage = &ghost;

    // The mediator receives plain pointers to objects that the scene holds, so these must stay in
    // place as long as it uses them. Its ghost image is the same widget the checkpoint controller
    // has.
    auto& mediator = scene.CreateGameObject("Mediator").AttachComponent<Mediator>();
    mediator.onboarding = &onboarding;
    mediator.ghostImage = &ghost;
    mediator.banner = &banner;
    mediator.videoPlayer = &mainVideo;
    // The same texture the main player draws into and its surface shows; a different one here
    // would not be on screen.
    mediator.rt = mainPicture;
    mediator.arSession = &session;
    mediator.imageTargetControllers = slots;
    mediator.imageTrackerFrameFilter = &tracker;
    mediator.videoCameraDevice = &cameraDevice;
    mediator.navigation = &navigation;
    // The handler captures the mediator by reference and is added without an owner, so the
    // mediator has to live as long as the button can be pressed.
    back.AttachComponent<engine::Button>().onPress.Add([&mediator] { mediator.OnClickBack(); });

    // Created after the controller to keep its place at the end of the ConfigReady order.
    scene.CreateGameObject("LanguageManager").AttachComponent<LanguageManager>();
}

}  // namespace kestro::GamedayProgram
