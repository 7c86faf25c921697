#include <memory>
#include <string>
#include <vector>

#include "kestro/platform/engine/texture.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/media/video_player.h"
#include "kestro/program/hunt_scene_pieces.h"

namespace kestro::GamedayProgram::HuntScenePieces {
namespace {

constexpr int kVideoWidth = 640;
constexpr int kVideoHeight = 360;

// A canvas lying on the marker, measured in metres; the mediator sizes it to the marker once
// it is found.
engine::GameObject& WorldCanvasObject(engine::Scene& scene, const std::string& name, engine::Transform& parent) {
    auto& object = scene.CreateGameObject(name, &parent);
    object.AttachComponent<engine::Canvas>().drawMode = engine::CanvasRenderMode::WorldSpace;
    object.AttachComponent<engine::LayoutBox>().sizeBeyondAnchors = glm::vec2(platform::ImageFileSource{}.scale);
    return object;
}

// Children by position: the video holder, the picture's parent, the model anchor.
TargetSlot& BuildTargetSlot(engine::Scene& scene, int index, engine::Transform& parent) {
    auto& root = scene.CreateGameObject("ImageTarget" + std::to_string(index), &parent);
    auto& slot = root.AttachComponent<TargetSlot>();

    // The slot's video plays into a texture that its surface shows; the surface fades in once
    // playback has started.
    auto picture = std::make_shared<engine::RenderTexture>(kVideoWidth, kVideoHeight);
    auto& holder = WorldCanvasObject(scene, "VideoHolder", root.transform());
    holder.AttachComponent<platform::VideoPlayer>().drawTarget = picture;
    auto& surface = UiObject(scene, "VideoSurface", holder.transform());
    auto& surfaceImage = surface.AttachComponent<engine::RawImage>();
    surfaceImage.renderTexture = picture;
    surfaceImage.SetAlpha(0.0f);
    // Across the marker's width once shown; the ratio comes from the clip when it starts.
    surface.AttachComponent<engine::AspectKeeper>().aspectRatio = static_cast<float>(kVideoWidth) /
                                                                  static_cast<float>(kVideoHeight);
    holder.SetActive(false);

    auto& imageHolder = WorldCanvasObject(scene, "ImageHolder", root.transform());
    auto& trackableImage = ImageWidget(scene, "TrackableImage", imageHolder.transform());
    // As large as fits on the marker, its own shape kept. Not drawn until an IMAGE marker is
    // found: the picture its record names is bound, and loads, whatever the marker's kind.
    auto& shown = *trackableImage.gameObject().FindComponent<engine::RawImage>();
    shown.keepAspect = true;
    shown.SetEnabled(false);
    slot.TrackableImage = &trackableImage;

    scene.CreateGameObject("ModelAnchor", &root.transform());
    return slot;
}

}  // namespace

std::vector<TargetSlot*> BuildTargetSlots(engine::Scene& scene, int count) {
    auto& targets = scene.CreateGameObject("ImageTargets");
    std::vector<TargetSlot*> slots;
    for (int i = 0; i < count; ++i) slots.push_back(&BuildTargetSlot(scene, i, targets.transform()));
    return slots;
}

}  // namespace kestro::GamedayProgram::HuntScenePieces
