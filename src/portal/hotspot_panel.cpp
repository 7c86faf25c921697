#include "kestro/portal/hotspot_view.h"
#include "kestro/portal/portal_camera_controller.h"
#include "kestro/portal/portal_scene_pieces.h"

namespace kestro::Portal::ScenePieces {
namespace {

constexpr glm::vec4 kCloseShade{0.08f, 0.08f, 0.12f, 0.85f};
constexpr float kMetresPerUnit = 0.01f;

// Makes a new material at each call, so the picture and the video can be changed apart. The view
// later copies the dome's current stencil value over this first one.
std::shared_ptr<engine::Material> MaskedMaterial(const char* name) {
    auto material = std::make_shared<engine::Material>("Portal/MaskedUi");
    material->name = name;
    material->SetInt("_StencilComp", PortalCameraController::kStencilOutside);
    return material;
}

engine::GameObject& BuildPanel(engine::Scene& scene, engine::Transform* parent) {
    auto& panel = scene.CreateGameObject("HotspotPanel", parent);
    auto& group = panel.AttachComponent<engine::CanvasGroup>();
    group.alpha = 0.0f;
    group.interactable = false;
    group.catchesPointer = false;
    auto& view = panel.AttachComponent<HotspotView>();
    view.screenCG = &group;

    // The panel's forward axis points at the viewer, and a canvas reads the right way round
    // from behind its forward axis: the face is the panel turned half round. A world-space
    // canvas measured in centimetres: 160 by 90, a 16:9 picture or video 1.6 m wide.
    auto& face = scene.CreateGameObject("Face", &panel.transform());
    face.AttachComponent<engine::Canvas>().drawMode = engine::CanvasRenderMode::WorldSpace;
    face.AttachComponent<engine::LayoutBox>().sizeBeyondAnchors = {160.0f, 90.0f};
    face.transform().SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
    face.transform().localScale = glm::vec3(kMetresPerUnit);

    auto& picture = scene.CreateGameObject("Picture", &face.transform());
    view.image = &AddServerImage(picture);
    auto& pictureImage = *picture.FindComponent<engine::RawImage>();
    pictureImage.keepAspect = true;
    pictureImage.material = MaskedMaterial("HotspotPicture");
    picture.AttachComponent<engine::Button>();

    auto& video = scene.CreateGameObject("Video", &face.transform());
    video.AttachComponent<engine::RawImage>().material = MaskedMaterial("HotspotVideo");
    view.videoPlayer = &video.AttachComponent<platform::VideoPlayer>();

    // Just above the face's top right corner, as the viewer sees it: however large it is drawn
    // to stay a touch target, it covers none of the picture.
    auto& close = scene.CreateGameObject("CloseButton", &face.transform());
    engine::PlaceAt(close, {1.0f, 1.0f}, {0.0f, 0.0f}, glm::vec2(HotspotView::kCloseSide)).pivot = {1.0f, 0.0f};
    auto& closeShade = close.AttachComponent<engine::Image>();
    closeShade.color = kCloseShade;
    closeShade.material = MaskedMaterial("HotspotClose");
    auto& cross = scene.CreateGameObject("Label", &close.transform()).AttachComponent<engine::Text>();
    cross.text = "X";
    cross.fontSize = HotspotView::kCrossSize;
    cross.material = MaskedMaterial("HotspotCloseLabel");
    close.AttachComponent<engine::Button>().onPress.Add([&view] { view.OnClickClose(); });
    view.closeButton = &close;
    return panel;
}

}  // namespace

engine::Prefab HotspotPanelPrefab() { return engine::Prefab{BuildPanel}; }

}  // namespace kestro::Portal::ScenePieces
