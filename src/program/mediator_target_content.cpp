/*
 * Shows a marker's content when tracking finds it and hides it when tracking loses it. The slot's
 * TrackableType selects the handler, and a type that matches none of the four kinds shows nothing.
 * Each show handler begins by switching the video holder on or off, so content of another kind
 * does not keep it visible. Models come from the downloader's shared lookup by address, while
 * video and pictures live in the slot's own children. The ghost image fades the opposite way to
 * the content.
 */
#include <string>

#include "kestro/images/gameday_image_downloader.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/platform/engine/tween.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/media/media_address.h"
#include "kestro/program/marker_addresses.h"
#include "kestro/program/mediator.h"
#include "kestro/program/widget_picture.h"

namespace kestro {

using GamedayProgram::TargetSlot;

namespace {

// These are compared with TrackableType exactly, so a kind spelled or capitalised differently
// matches none of them.
constexpr std::string_view kVideo = GamedayProgram::kVideoKind;
constexpr std::string_view kImage = GamedayProgram::kImageKind;
constexpr std::string_view kWebsite = GamedayProgram::kWebsiteKind;
constexpr std::string_view kModel = GamedayProgram::kModelKind;

TargetSlot* SlotOf(engine::GameObject& target) {
    TargetSlot* slot = target.FindComponent<TargetSlot>();
    if (!slot) engine::LogError("Tracking report for " + target.name + ", which is not a target slot");
    return slot;
}

void SetActive(engine::GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

engine::GameObject* TrackableImageObject(const TargetSlot& slot) {
    return slot.TrackableImage ? &slot.TrackableImage->gameObject() : nullptr;
}

// The model a key names, when the lookup holds a live one.
engine::GameObject* LookUpModel(const std::string& key) {
    const auto& lookup = GamedayProgram::ImageDownloader::ModelAssetLookup;
    const auto found = lookup.find(key);
    return found == lookup.end() ? nullptr : found->second.get();
}

// The content canvases lie on the marker and are its size: its printed width, and its
// height from the shape of its picture. Each is measured in its own units, so the video
// holder, placed at a small scale, is made as many units larger.
void FitHoldersToMarker(const TargetSlot& slot) {
    // A marker 0.2 wide with an 800 by 600 picture gets a height of 0.2 * 600 / 800 = 0.15. On a
    // holder scaled to 0.0014 that becomes about 143 by 107 units. Without a usable picture the
    // marker is taken as square.
    const auto& picture = slot.picture();
    const float width = slot.imageFileSource.scale;
    const float height = picture && picture->width() > 0
                             ? width * static_cast<float>(picture->height()) / static_cast<float>(picture->width())
                             : width;
    // Children 0 and 1 are the video holder and the parent of TrackableImage. The model anchor,
    // child 2, is not resized.
    for (engine::Transform* holder : {slot.transform().GetChild(0), slot.transform().GetChild(1)}) {
        auto* rect = holder ? holder->gameObject().FindComponent<engine::LayoutBox>() : nullptr;
        // A scale of zero or less would make the division below meaningless, so such a holder
        // keeps its size.
        if (!rect || holder->localScale.x <= 0.0f) continue;
        rect->sizeBeyondAnchors = glm::vec2(width, height) / holder->localScale.x;
    }
}

}  // namespace

void Mediator::OnTrackingFound(engine::GameObject& target) {
    // Fades before the slot is looked up, so a report from an object that is no slot still affects
    // the ghost image. OnTrackingLost does the same in reverse.
    GamedayProgram::FadeWidgetPicture(ghostImage, 0.0f, kGhostFade);
    TargetSlot* slot = SlotOf(target);
    if (!slot) return;
    engine::Log(slot->TrackableType);
    // Repeated on every find, before any content is shown, so the holders follow the slot's
    // current picture and width.
    FitHoldersToMarker(*slot);
    if (slot->TrackableType == kVideo) ShowVideo(*slot);
    else if (slot->TrackableType == kImage) ShowImage(*slot);
    else if (slot->TrackableType == kWebsite) OpenWebsite(*slot);
    else if (slot->TrackableType == kModel) ShowModel(*slot);
}

void Mediator::ShowVideo(TargetSlot& slot) {
    // The holder carries the player, so it is activated before playback is requested.
    SetActive(slot.videoHolder(), true);
    if (platform::VideoPlayer* player = slot.holderVideoPlayer(); player && !player->url.empty()) {
        // Registered before Play so that the first start is caught too.
        WatchVideoStart(slot);
        player->Play();
    }
    if (engine::RawImage* surface = slot.videoSurface())
        if (auto* fitter = surface->FindComponent<engine::AspectKeeper>())
            fitter->aspectMode = engine::AspectRule::WidthControlsHeight;
    SetActive(TrackableImageObject(slot), false);
}

// Once per slot: every later playback start fits the surface to the picture and fades it in.
void Mediator::WatchVideoStart(TargetSlot& slot) {
    // insert reports false for a slot already in the set. Without this check each new find would
    // add one more handler to the same player.
    if (!videoStartWatched_.insert(&slot).second) return;
    // Held as a Ref because the handler can run long after this call, when the surface may be
    // gone.
    engine::Ref<engine::RawImage> surface(slot.videoSurface());
    // The player is used without a check: ShowVideo, the caller, has already made sure that there
    // is one.
    slot.holderVideoPlayer()->started.Add(*this, [surface](platform::VideoPlayer& player) {
        // Sizes of zero would break the ratio below. A 1920 by 1080 video gives about 1.78.
        if (!surface || player.width() <= 0 || player.height() <= 0) return;
        if (auto* fitter = surface->FindComponent<engine::AspectKeeper>())
            fitter->aspectRatio = static_cast<float>(player.width()) / static_cast<float>(player.height());
        engine::Log(std::to_string(player.width()) + ", " + std::to_string(player.height()));
        engine::FadeRawImage(*surface, 1.0f, kVideoSurfaceFade);
    });
}

void Mediator::ShowImage(TargetSlot& slot) {
    SetActive(slot.videoHolder(), false);
    engine::GameObject* picture = TrackableImageObject(slot);
    if (!picture) return;
    // The object, its parent and the raw image component each have to be on for the picture to
    // appear, so all three are switched here.
    picture->SetActive(true);
    if (engine::Transform* parent = picture->transform().parent()) parent->gameObject().SetActive(true);
    // The scene keeps the picture undrawn until its marker shows it.
    if (auto* graphic = picture->FindComponent<engine::RawImage>()) graphic->SetEnabled(true);
    engine::Log(picture->name);
    // An empty address was refused when the list arrived.
    if (!slot.ImageUrl.empty()) {
        // TrackableImage cannot be null here, because picture was obtained through it.
        slot.TrackableImage->SetAssetUrl(slot.ImageUrl, MarkerDataFetcher::ModelNamesFromPublicAddress());
    }
}

// Both holders are hidden here, which is why OnTrackingLost needs no branch for websites. Each new
// find opens the page again.
void Mediator::OpenWebsite(TargetSlot& slot) {
    SetActive(slot.videoHolder(), false);
    SetActive(TrackableImageObject(slot), false);
    if (!slot.WebsiteCTA.empty()) platform::OpenDocumentPage(slot.WebsiteCTA);
}

void Mediator::ShowModel(TargetSlot& slot) {
    SetActive(slot.videoHolder(), false);
    engine::GameObject* model = LookUpModel(slot.ModelUrl);
    engine::Transform* anchor = slot.modelAnchor();
    // A model that is not in the lookup yet shows nothing now; the next find looks it up again.
    if (!model || !anchor) return;
    // The lookup holds one object per address, so two slots with the same ModelUrl share it and it
    // moves to the marker found last.
    model->transform().SetParent(anchor, false);
    // The first showing turns the anchor to face the viewer; later ones find it turned.
    if (anchor->localEulerAngles().y == 0.0f) anchor->SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
    model->SetActive(true);
    anchor->gameObject().SetActive(true);
}

void Mediator::OnTrackingLost(engine::GameObject& target) {
    GamedayProgram::FadeWidgetPicture(ghostImage, 1.0f, kGhostFade);
    TargetSlot* slot = SlotOf(target);
    if (!slot) return;
    if (slot->TrackableType == kVideo) {
        HideVideo(*slot);
    } else if (slot->TrackableType == kImage) {
        SetActive(slot->videoHolder(), false);
        SetActive(TrackableImageObject(*slot), false);
    } else if (slot->TrackableType == kModel) {
        // Only the model is hidden. Its anchor stays active and turned, ready for the next find.
        SetActive(LookUpModel(slot->ModelUrl), false);
    }
}

void Mediator::HideVideo(TargetSlot& slot) {
    if (videoPlayer && videoPlayer->transform().childCount() > 0)
        if (auto* surface = videoPlayer->transform().GetChild(0)->gameObject().FindComponent<engine::RawImage>())
            engine::FadeRawImage(*surface, 0.0f, kVideoSurfaceFade);
    // The player is stopped while its holder is still active; the holder is hidden afterwards.
    if (platform::VideoPlayer* player = slot.holderVideoPlayer()) player->Stop();
    SetActive(slot.videoHolder(), false);
    SetActive(TrackableImageObject(slot), false);
}

}  // namespace kestro
