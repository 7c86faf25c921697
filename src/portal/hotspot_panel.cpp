#include "portal/hotspot_view.h"
#include "portal/portal_camera_controller.h"
#include "portal/portal_scene_pieces.h"

namespace Portal::ScenePieces {
namespace {

std::shared_ptr<engine::Material> MaskedMaterial(const char* name) {
    auto material = std::make_shared<engine::Material>("Portal/MaskedUi");
    material->name = name;
    material->SetInt("_StencilComp", PortalCameraController::kStencilOutside);
    return material;
}

engine::GameObject& BuildPanel(engine::Scene& scene, engine::Transform* parent) {
    auto& panel = scene.CreateGameObject("HotspotPanel", parent);
    panel.AddComponent<engine::Canvas>().renderMode = engine::CanvasRenderMode::WorldSpace;
    // A world-space panel measured in metres: 1.6 by 0.9, a 16:9 picture or video.
    panel.AddComponent<engine::RectTransform>().sizeDelta = {1.6f, 0.9f};
    auto& group = panel.AddComponent<engine::CanvasGroup>();
    group.alpha = 0.0f;
    group.interactable = false;
    group.blocksRaycasts = false;
    auto& view = panel.AddComponent<HotspotView>();
    view.screenCG = &group;

    auto& picture = scene.CreateGameObject("Picture", &panel.transform());
    view.image = &AddServerImage(picture);
    picture.GetComponent<engine::RawImage>()->material = MaskedMaterial("HotspotPicture");
    picture.AddComponent<engine::Button>();

    auto& video = scene.CreateGameObject("Video", &panel.transform());
    video.AddComponent<engine::RawImage>().material = MaskedMaterial("HotspotVideo");
    view.videoPlayer = &video.AddComponent<engine::VideoPlayer>();

    auto& close = scene.CreateGameObject("CloseButton", &panel.transform());
    auto& closeRect = close.AddComponent<engine::RectTransform>();
    closeRect.anchorMin = closeRect.anchorMax = {1.0f, 1.0f};
    closeRect.pivot = {1.0f, 1.0f};
    closeRect.sizeDelta = {0.12f, 0.12f};
    close.AddComponent<engine::Image>();
    close.AddComponent<engine::Button>().onClick.Add([&view] { view.OnClickClose(); });
    view.closeButton = &close;
    return panel;
}

}  // namespace

engine::Prefab HotspotPanelPrefab() { return engine::Prefab{BuildPanel}; }

}  // namespace Portal::ScenePieces
