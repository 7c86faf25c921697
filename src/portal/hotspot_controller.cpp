/*
 * Preloads the hotspot pictures when the document is ready, then on each fixed step turns a press
 * on the dome into a hotspot index and a panel. A press goes through the ray test, the mask test
 * and DidHitHotspot, which records the hit in hotspotIndex and the one before it in
 * prevHotspotIndex. OpenPanel reads the record back through GetHotspotData. The open panel is kept
 * in activeHotspotComponent and is destroyed when its Close event fires or another hotspot is hit.
 */
#include "kestro/portal/hotspot_controller.h"

#include <string>

#include "kestro/images/device_class.h"
#include "kestro/images/float_text.h"
#include "kestro/images/portal_image_downloader.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/physics.h"
#include "kestro/platform/engine/stencil_mask.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/portal/document/config.h"
#include "kestro/portal/document/requested_images.h"
#include "kestro/portal/hotspot_view.h"
#include "kestro/portal/panel_on_screen.h"

namespace kestro::Portal {
namespace {

// Null stands for no config, no portal record or no hotspot list; an empty list still gives a
// pointer. It points into the shared document and is fetched anew for each use rather than stored.
const std::vector<Portal::hotspotComponent>* Hotspots() {
    if (!Config::Instance || !Config::Instance->ConfigModel || !Config::Instance->ConfigModel->portal) return nullptr;
    const auto& hotspots = Config::Instance->ConfigModel->portal->hotspots;
    return hotspots ? &*hotspots : nullptr;
}

}  // namespace

void HotspotController::Start() {
    if (Config::Instance) Config::Instance->ConfigReady.Add(*this, [this] { PreloadImages(); });
}

void HotspotController::PreloadImages() {
    if (!Hotspots() || !ImageDownloader::Instance) return;
    // A non-null Hotspots() has already shown that Instance, ConfigModel and portal are set, so
    // this chain needs no tests of its own.
    const portal& document = *Config::Instance->ConfigModel->portal;
    for (const RequestedImage& image : RequestedImages(document, DeviceClassName(CurrentDeviceClass())))
        if (image.role == RequestedImage::Role::Hotspot)
            StartRoutine(ImageDownloader::Instance->GetTexture2DFromURL(image.url, Config::NamesFromPublicAddress()));
}

void HotspotController::FixedUpdate() {
    // The camera can move while a panel is open, so the panel is turned again on each step.
    if (isHotspotActive && activeHotspotComponent) FaceCamera(activeHotspotComponent->transform());

    const auto& input = engine::Engine::Current().input();
    // A touch on a panel is the panel's; one on an on-screen control still reaches the dome.
    if (!input.PrimaryPointerDown() || input.PrimaryPointerOverWorldUi() || !cam) return;
    engine::RaycastHit hit;
    const glm::vec2 point = input.PrimaryPointerPosition();
    const engine::Ray ray = cam->RayThroughScreen(point);
    if (!engine::Physics::Raycast(ray, hit, engine::Physics::Infinity, kDomeLayerMask)) return;
    if (!hit.collider->gameObject().HasTag("skydome")) return;
    // Masked by the door, the dome takes a touch only where it is drawn: from outside, through
    // the door's opening.
    if (!DomeDrawnAt(hit.collider->gameObject(), point)) return;
    engine::Log("Raycast hit: " + hit.collider->gameObject().name);
    engine::Log("(" + FloatText(hit.textureCoord.x) + ", " + FloatText(hit.textureCoord.y) + ")");

    if (!DidHitHotspot(hit.textureCoord.x, hit.textureCoord.y)) return;
    // DidHitHotspot has just shifted the indices, so equal values mean the same hotspot was hit
    // twice running, and its panel is left as it is. With hotspot 2 open, a touch on 2 gives 2 and
    // 2 and stops here; a touch on 0 gives 0 and 2 and goes on.
    if (hotspotIndex == prevHotspotIndex) return;
    if (isHotspotActive) CloseHotspot();
    OpenPanel(hit.point);
}

void HotspotController::OpenPanel(const glm::vec3& point) {
    const auto model = GetHotspotData();
    engine::GameObject* panel = model ? engine::MakeCopy(hotspotComponent, parent) : nullptr;
    auto* view = panel ? panel->FindComponent<HotspotView>() : nullptr;
    if (!view) {
        engine::LogError("The hotspot panel template has no HotspotView");
        if (panel) engine::Destroy(panel);
        return;
    }
    panel->transform().SetPosition(point);
    FaceCamera(panel->transform());
    if (auto* canvas = panel->FindComponentBelow<engine::Canvas>(true)) canvas->worldCamera = cam;

    view->SetModel(*model);
    // Opened at the touch, near the edge of the view it would be cut off: it is moved in,
    // once its scale is known.
    if (engine::Transform* face = panel->transform().Find("Face")) {
        const engine::Application& app = *engine::Platform().application;
        if (const auto* box = face->gameObject().FindComponent<engine::LayoutBox>())
            KeepInView(panel->transform(), *face, box->sizeBeyondAnchors, *cam,
                       {app.screenWidth(), app.screenHeight()});
        // KeepInView may have moved the panel, which changes its direction to the camera, so it is
        // turned once more.
        FaceCamera(panel->transform());
    }
    if (HotspotClicked.HasHandlers()) HotspotClicked.Invoke(*model);
    // SetActive chooses picture or video from the model that SetModel stored, so it has to come
    // after that call.
    view->SetActive(true);
    view->Close.Add(*this, [this] {
        CloseHotspot();
        // Both indices go back to -1 so that the same hotspot can be opened again. If hotspotIndex
        // stayed at 2, the next touch on hotspot 2 would count as a repeat and be ignored.
        hotspotIndex = -1;
        prevHotspotIndex = -1;
    });
    activeHotspotComponent = panel;
    isHotspotActive = true;
}

bool HotspotController::DomeDrawnAt(const engine::GameObject& dome, glm::vec2 point) const {
    const auto* renderer = dome.FindComponent<engine::MeshRenderer>();
    const auto material = renderer ? renderer->material() : nullptr;
    return engine::DrawnThroughStencilAt(dome.scene(), *cam, point, engine::StencilOf(material.get()));
}

// Upright, facing the user: only the turn about the vertical axis is kept.
void HotspotController::FaceCamera(engine::Transform& panel) const {
    panel.LookAt(cam->transform().position());
    panel.SetEulerAngles({0.0f, panel.eulerAngles().y, 0.0f});
}

// The first hotspot in document order whose square holds the point wins, even if a later one is
// nearer. The square reaches t to each side: with h.u at 0.5 and t at 0.1, a u of 0.45 is inside
// and 0.3 is not. A miss leaves both indices unchanged.
bool HotspotController::DidHitHotspot(float u, float v) {
    const auto* hotspots = Hotspots();
    if (!hotspots) return false;
    const float t = Config::Instance->ConfigModel->portal->hotspotTreshold;
    for (std::size_t i = 0; i < hotspots->size(); ++i) {
        const auto& h = (*hotspots)[i];
        if (h.u - t < u && u < h.u + t && h.v - t < v && v < h.v + t) {
            prevHotspotIndex = hotspotIndex;
            hotspotIndex = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

std::optional<Portal::hotspotComponent> HotspotController::GetHotspotData() const {
    const auto* hotspots = Hotspots();
    // hotspotIndex is -1 before the first hit and after a close, so the lower bound is tested as
    // well as the upper.
    if (!hotspots || hotspotIndex < 0 || hotspotIndex >= static_cast<int>(hotspots->size())) return std::nullopt;
    return (*hotspots)[static_cast<std::size_t>(hotspotIndex)];
}

// Leaves both indices to the caller: FixedUpdate has already set them for the next hotspot, while
// the Close handler resets them. With no panel open there is nothing to destroy.
void HotspotController::CloseHotspot() {
    if (activeHotspotComponent) engine::Destroy(activeHotspotComponent.get());
    activeHotspotComponent = nullptr;
    isHotspotActive = false;
}

}  // namespace kestro::Portal
