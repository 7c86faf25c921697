/*
 * Runs one hotspot panel. SetModel stores the record and hands its content to the picture, the
 * video player or the browser; SetActive then shows the child that fits the stored type. From then
 * on Update fits the close control to the panel's size on screen, and FixedUpdate copies the
 * dome's stencil comparison from PortalObjMaterial, which Start looks up, to the close control and
 * the content. OnClickClose only raises Close, so removing the panel is up to the handler.
 */
#include "kestro/portal/hotspot_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kestro/analytics/native_analytics.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/media/media_address.h"
#include "kestro/portal/document/config.h"
#include "kestro/portal/panel_on_screen.h"
#include "kestro/portal/tagged_material.h"
#include "kestro/portal/vector_text.h"

namespace kestro::Portal {
namespace {

void Track(const std::string& typeMajor, const std::string& typeMinor, const std::string& resourceMajor,
           const std::string& resourceMinor) {
    if (NativeAnalytics::Instance)
        NativeAnalytics::Instance->TrackCustomWithResource(typeMajor, typeMinor, resourceMajor, resourceMinor);
}

// The material is read from the RawImage on the owner's own object; the result is null if the
// owner, the RawImage or its material is missing.
std::shared_ptr<engine::Material> GraphicMaterial(const engine::Component* owner) {
    auto* graphic = owner ? owner->gameObject().FindComponent<engine::RawImage>() : nullptr;
    return graphic ? graphic->material : nullptr;
}

}  // namespace

void HotspotView::Start() { PortalObjMaterial = MaterialOfTagged("skydome"); }

void HotspotView::Update() { FitCloseControl(); }

// However far the panel stands, its close control stays a touch target a finger can hit.
void HotspotView::FitCloseControl() {
    auto* rect = closeButton ? closeButton->FindComponent<engine::LayoutBox>() : nullptr;
    const auto* canvas = gameObject().FindComponentBelow<engine::Canvas>(true);
    const auto* scaling = gameObject().scene().FindFirstOfType<engine::CanvasScaling>();
    engine::Transform* face = closeButton ? closeButton->transform().parent() : nullptr;
    const auto* faceBox = face ? face->gameObject().FindComponent<engine::LayoutBox>() : nullptr;
    // Without a camera, a CanvasScaling in the scene or a box on the face nothing can be measured,
    // and the control keeps its last size.
    if (!rect || !canvas || !canvas->worldCamera || !scaling || !faceBox) return;
    const engine::Application& app = *engine::Platform().application;
    const float minPixels = kMinTouchReferenceUnits * scaling->ScaleFor({app.screenWidth(), app.screenHeight()});
    // Measured where the control stands: the face's top right corner.
    const float perUnit = PixelsPerFaceUnit(*canvas->worldCamera, *face, faceBox->sizeBeyondAnchors * 0.5f);
    // A face seen exactly edge-on can measure zero pixels per unit, which must not reach the
    // division below.
    if (perUnit <= 0.0f) return;
    // Dividing pixels by pixels per unit gives face units. If 60 pixels are needed and a unit
    // covers 3, the side is 20; if a unit covers 6, the quotient is 10 and kCloseSide, 14, is used
    // instead.
    const float side = std::max(kCloseSide, minPixels / perUnit);
    rect->sizeBeyondAnchors = glm::vec2(side);
    // The cross grows in step with the side: at a side of 21 its font size is 10 * 21 / 14 = 15.
    for (auto* child : closeButton->transform().children())
        if (auto* label = child->gameObject().FindComponent<engine::Text>())
            label->fontSize = static_cast<int>(std::lround(kCrossSize * side / kCloseSide));
}

void HotspotView::FixedUpdate() {
    if (!PortalObjMaterial) return;
    // Read afresh on each step, so that a change in the dome's comparison reaches the panel too.
    const float stencil = PortalObjMaterial->GetFloat("_StencilComp");
    // The close control is masked like the dome whatever the content, so it never floats over
    // the camera view.
    for (auto* graphic : CloseGraphics()) graphic->material->SetFloat("_StencilComp", stencil);
    // Only the image and video branches of SetModel set hotspotMat, so for other content the work
    // ends with the close control.
    if (!hotspotMat) return;
    if (auto picture = PictureMaterial()) picture->SetFloat("_StencilComp", stencil);
    if (auto video = VideoMaterial()) video->SetFloat("_StencilComp", stencil);
}

void HotspotView::SetModel(const Portal::hotspotComponent& model) {
    currentModel = model;
    engine::Log("Hotspot scale " + model.scale.value_or("(none)"));
    if (model.scale) {
        // If no vector comes back, the panel keeps the scale it was built with.
        if (auto scale = ReadVectorText(model.scale, "hotspot scale")) transform().localScale = *scale;
    }
    // A record without a content type loads nothing, though its scale has been applied by now.
    if (!model.contentType) return;

    const std::string& type = *model.contentType;
    if (type == "image") {
        image->ImageURL(model.imageURL.value_or(""));
        hotspotMat = PictureMaterial();
        auto* button = image->gameObject().FindComponent<engine::Button>();
        if (!button) return;
        if (!model.websiteURL) button->interactable = false;
        const std::string website = model.websiteURL.value_or("");
        // The address is captured by value because a press comes after this call has returned. The
        // handler is added on each call, so a panel should be given its model once.
        button->onPress.Add([website] {
            Track("V", "", "AR_PORTAL_IMAGE", website);
            platform::OpenDocumentPage(website);
        });
    } else if (type == "video") {
        // Only the address is set here; playback waits for SetActive, while the tracking call is
        // made at once.
        videoPlayer->url = model.videoURL.value_or("");
        videoPlayer->namedByPublicDocument = Config::NamesFromPublicAddress();
        Track("V", "", "AR_PORTAL_VIDEO", videoPlayer->url);
        hotspotMat = VideoMaterial();
    } else if (type == "website") {
        // The page is opened from within SetModel itself. SetActive has no branch for this type,
        // so the picture and video hidden below are not shown again by it.
        const std::string website = model.websiteURL.value_or("");
        Track("QVURL_LAUNCH", website, "AR_PORTAL", "");
        platform::OpenDocumentPage(website);
        ShowVideo(false);
        ShowPicture(false);
        if (closeButton) closeButton->SetActive(false);
    }
}

// Relies on currentModel, so SetModel comes first. Hiding raises HideScreen and leaves the picture
// and video objects as they are; showing raises ShowScreen for any type but switches those objects
// only for "image" and "video".
void HotspotView::SetActive(bool value) {
    if (!value) {
        HideScreen.Invoke();
        return;
    }
    ShowScreen.Invoke();
    const std::string type = currentModel.contentType.value_or("");
    if (type == "image") {
        ShowVideo(false);
        ShowPicture(true);
    } else if (type == "video") {
        ShowVideo(true);
        ShowPicture(false);
        videoPlayer->Play();
    }
}

void HotspotView::OnClickClose() {
    if (Close.HasHandlers()) Close.Invoke();
}

void HotspotView::ShowPicture(bool shown) {
    if (image) image->gameObject().SetActive(shown);
}

void HotspotView::ShowVideo(bool shown) {
    if (videoPlayer) videoPlayer->gameObject().SetActive(shown);
}

std::shared_ptr<engine::Material> HotspotView::PictureMaterial() const { return GraphicMaterial(image); }

// Graphics without a material are left out, which is why FixedUpdate can write to each material
// untested. The shade sits on the control itself and the label on a direct child; a missing
// control gives an empty list.
std::vector<engine::Graphic*> HotspotView::CloseGraphics() const {
    std::vector<engine::Graphic*> graphics;
    if (!closeButton) return graphics;
    if (auto* shade = closeButton->FindComponent<engine::Image>(); shade && shade->material) graphics.push_back(shade);
    for (auto* child : closeButton->transform().children())
        if (auto* label = child->gameObject().FindComponent<engine::Text>(); label && label->material)
            graphics.push_back(label);
    return graphics;
}

std::shared_ptr<engine::Material> HotspotView::VideoMaterial() const { return GraphicMaterial(videoPlayer); }

}  // namespace kestro::Portal
