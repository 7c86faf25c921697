#pragma once

#include <memory>
#include <vector>

#include "kestro/images/portal_server_load_image.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/material.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/media/video_player.h"
#include "kestro/portal/document/config_model.h"
#include "kestro/shell/portal_game_screen.h"

namespace kestro::Portal {

// One hotspot panel in the world: a picture (which may link to a page), a video, or a page
// opened in the browser; masked by the dome's stencil test.
class HotspotView : public GameScreen {
public:
    engine::Event<> Close;
    ServerLoadImage* image = nullptr;
    platform::VideoPlayer* videoPlayer = nullptr;
    engine::GameObject* closeButton = nullptr;
    Portal::hotspotComponent currentModel;
    std::shared_ptr<engine::Material> PortalObjMaterial;
    std::shared_ptr<engine::Material> hotspotMat;

    // The close control's side and its cross's size, in face units, at the least.
    static constexpr float kCloseSide = 14.0f;
    static constexpr int kCrossSize = 10;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    void SetModel(const Portal::hotspotComponent& model);
    void SetActive(bool value);
    void OnClickClose();

private:
    void ShowPicture(bool shown);
    void ShowVideo(bool shown);
    std::shared_ptr<engine::Material> PictureMaterial() const;
    std::shared_ptr<engine::Material> VideoMaterial() const;
    std::vector<engine::Graphic*> CloseGraphics() const;
    void FitCloseControl();
};

}  // namespace kestro::Portal
