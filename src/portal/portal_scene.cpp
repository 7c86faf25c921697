/*
 * Builds the portal scene in one pass and joins its parts by plain pointers. The service objects
 * and the mediator come first, then the rig, the model and the screens, each returned as a struct
 * of pointers. Those pointers are copied into the placement controller, the hotspot controller and
 * the mediator, and last the buttons are bound to their operations. The structs are locals of the
 * builder, so whatever a component needs later has to be copied out of them here.
 */
#include "kestro/portal/portal_scene.h"

#include <functional>

#include "kestro/analytics/native_analytics.h"
#include "kestro/images/portal_image_downloader.h"
#include "kestro/platform/media/video_player.h"
#include "kestro/portal/document/config.h"
#include "kestro/portal/portal_mediator.h"
#include "kestro/portal/portal_scene_pieces.h"

namespace kestro::Portal {
namespace {

// The object must already carry a Button, since the result of the lookup is used unchecked.
// BuildUi attaches one to each widget bound this way, including the server images that double as
// buttons.
void OnClick(engine::GameObject& object, std::function<void()> action) {
    object.FindComponent<engine::Button>()->onPress.Add(std::move(action));
}

void BindButtons(const ScenePieces::Ui& ui, PortalMediator& mediator) {
    // The closures outlast this call and the builder's local Ui, so they copy bare pointers rather
    // than refer to ui. The mediator and the onboarding screen must therefore stay alive as long
    // as the buttons can be pressed.
    auto* m = &mediator;
    auto* onboarding = ui.onboardingScreen;
    ui.instructionsNext->onPress.Add([onboarding] { onboarding->OnClickNext(); });
    ui.back->onPress.Add([m] { m->Back(); });
    OnClick(ui.headerSponsor->gameObject(), [m] { m->OnClickSponsor(); });
    OnClick(ui.shareScreenSponsor->gameObject(), [m] { m->OnClickSponsor(); });
    OnClick(*ui.openPortalButton, [m] { m->OnOpenPortalButtonClick(); });
    OnClick(ui.capture->gameObject(), [m] { m->OnClickCapture(); });
    OnClick(ui.bookATour->gameObject(), [m] { m->OnClickBookATour(); });
    ui.save->onPress.Add([m] { m->SaveScreenShot(); });
    ui.share->onPress.Add([m] { m->ShareScreenShot(); });
    ui.discard->onPress.Add([m] { m->DeleteScreenShot(); });
}

}  // namespace

void BuildPortalScene(engine::Scene& scene) {
    scene.CreateGameObject("Config").AttachComponent<Config>();
    scene.CreateGameObject("ImageDownloader").AttachComponent<ImageDownloader>();
    scene.CreateGameObject("NativeAnalytics").AttachComponent<NativeAnalytics>();
    // Made before every other ConfigReady subscriber, so its handler runs first: it sets the
    // image count before another handler can find an image in the disk store and count it.
    auto& mediatorObject = scene.CreateGameObject("PortalMediator");
    auto& mediator = mediatorObject.AttachComponent<PortalMediator>();
    auto& audio = mediatorObject.AttachComponent<platform::AudioSource>();
    audio.loop = true;

    const ScenePieces::ArRig rig = ScenePieces::BuildArRig(scene);
    // The rig has to come first: the model's door plane takes its camera, which must not be null
    // here.
    const ScenePieces::PortalModel model = ScenePieces::BuildPortalModel(scene, *rig.camera);
    const ScenePieces::Ui ui = ScenePieces::BuildUi(scene);

    auto& placement = scene.CreateGameObject("PortalController").AttachComponent<PortalController>();
    placement.arPlaneManager = rig.planes;
    placement.arRaycaster = rig.raycaster;
    placement.arPortal = model.arPortal;
    placement.portalPosition = rig.portalPosition;
    placement.hexParent = model.hexParent;
    placement.portalFire = model.portalFire;
    placement.skyDome = model.skyDome;
    placement.portalStone = model.portalStone;
    placement.ARCamera = rig.camera;
    placement.planelessProtal = model.planelessPortal;

    auto& hotspots = scene.CreateGameObject("HotspotController").AttachComponent<HotspotController>();
    hotspots.cam = rig.camera->FindComponent<engine::Camera>();
    hotspots.parent = model.hotspotParent;
    hotspots.hotspotComponent = ScenePieces::HotspotPanelPrefab();

    // The mediator was attached early to gain its place in the event order, but the objects it
    // drives exist only now, so its fields are filled here.
    mediator.aRPlaneManager = rig.planes;
    mediator.loadingScreen = ui.loadingScreen;
    mediator.onboardingScreen = ui.onboardingScreen;
    mediator.portalController = &placement;
    mediator.hotspotController = &hotspots;
    mediator.hintScreen = ui.hintScreen;
    mediator.generatePortal = ui.generatePortal;
    mediator.shareScreen = ui.shareScreen;
    mediator.screenshotImage = ui.screenshotImage;
    mediator.shareTexCam = rig.captureCamera;
    mediator.mediaSavedText = ui.mediaSavedText;
    mediator.saveLabel = ui.saveLabel;
    mediator.captureSection = ui.captureSection;
    mediator.walkThroughText = ui.walkThroughText;
    mediator.bookATour = ui.bookATour;
    mediator.shareScreenSponsor = ui.shareScreenSponsor;
    mediator.headerSponsor = ui.headerSponsor;
    mediator.openPortalButton = ui.openPortalButton;
    mediator.portalDoor = model.portalDoor;
    mediator.headline = ui.headline;
    mediator.generate = ui.generate;
    mediator.capture = ui.capture;
    mediator.bgAudio = &audio;

    BindButtons(ui, mediator);
}

}  // namespace kestro::Portal
