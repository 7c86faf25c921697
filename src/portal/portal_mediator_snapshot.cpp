#include <algorithm>

#include "kestro/platform/device/gallery.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/clock.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/tween.h"
#include "kestro/platform/storage/files.h"
#include "kestro/portal/document/config.h"
#include "kestro/portal/portal_mediator.h"
#include "kestro/portal/share_file_name.h"

namespace kestro::Portal {
namespace {

constexpr int kDepthBits = 24;
constexpr double kNoticeFadeSeconds = 0.25;
constexpr double kNoticeHoldSeconds = 1.0;
constexpr const char* kSaveFailedText = "could not save";
constexpr const char* kSaveLabel = "Save";
constexpr const char* kSaveRetryLabel = "Retry";

std::chrono::system_clock::time_point WallClock() {
    const engine::Clock* clock = engine::Platform().clock;
    return clock ? clock->Now() : std::chrono::system_clock::now();
}

// The user is told nothing of a failed share; the log says why.
platform::MediaDone WarnOnFailure(std::string what) {
    return [what = std::move(what)](const std::string& error) {
        if (!error.empty()) engine::LogWarning(what + error);
    };
}

}  // namespace

void PortalMediator::SetUpCapture() {
    const engine::Application& app = *engine::Platform().application;
    screenShotPath = app.dataDirectory().string() + "/" + ScreenshotName;
    const int width = app.screenWidth();
    const int height = app.screenHeight();
    dynamicRTex = std::make_shared<engine::RenderTexture>(width, height, kDepthBits);
    // The camera and this class share one target, so what the camera draws is what TakeSnapshot
    // reads back.
    shareTexCam->drawTarget = dynamicRTex;
    // Drawing and reading back a screen-sized target every frame would double the frame's
    // cost for a picture only a capture uses.
    shareTexCam->rendersOnRequest = true;
    // Both sides are cast before dividing: a 1080 by 1920 screen gives 0.5625, where integer
    // division would give 0.
    if (auto* fitter = screenshotImage->gameObject().FindComponent<engine::AspectKeeper>())
        fitter->aspectRatio = static_cast<float>(width) / static_cast<float>(height);
}

void PortalMediator::OnClickCapture() {
    StartRoutine(TakeSnapshot());
    walkThroughText->gameObject().SetActive(false);
    const auto& model = Config::Instance->ConfigModel;
    // The tour button stays hidden when no document is loaded or the document switches it off.
    bookATour->gameObject().SetActive(model && model->portal->bookATour->isActive);
}

engine::Routine PortalMediator::TakeSnapshot() {
    while (converting_ && !converting_->isDone()) co_await engine::NextFrame{};
    shareTexCam->RequestRender();
    // Every camera, the capture camera included, has rendered the frame by then.
    co_await engine::EndOfFrame{};
    // A renderer that reads the capture back as the frames go on hands it over a frame later.
    while (dynamicRTex->pixelsPending()) co_await engine::NextFrame{};
    // Dropping the alpha of every pixel of the screen is more than a frame's share: a worker does it.
    converting_ = engine::StartWorkerJob([target = dynamicRTex] { return toTexture2D(*target); });
    const auto converted = converting_;
    co_await converted;
    screenshotTex = converted->result();
    snapshotFile_.Write(screenShotPath, screenshotTex);
    if (auto* preview = screenshotImage->gameObject().FindComponent<engine::RawImage>())
        preview->texture = screenshotTex;
    screenshotImage->gameObject().SetActive(true);
    shareScreen->ShowScreen.Invoke();
    captureSection->HideScreen.Invoke();
}

std::shared_ptr<engine::Texture> PortalMediator::toTexture2D(const engine::RenderTexture& rTex) {
    auto texture = std::make_shared<engine::Texture>(rTex.width(), rTex.height(), engine::TextureFormat::RGB24);
    const std::uint8_t* from = rTex.pixels().data();
    std::uint8_t* to = texture->pixels().data();
    const std::size_t pixels = std::min(rTex.pixels().size() / 4, texture->pixels().size() / 3);
    // A plain loop over raw bytes: it runs for every pixel of the screen.
    for (std::size_t i = 0; i < pixels; ++i, from += 4, to += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
    return texture;
}

// The notice tells what became of the save once the gallery has answered: a refused save keeps
// the share screen up with the save button offering a retry.
void PortalMediator::SaveScreenShot() {
    if (saving_) return;
    platform::Gallery* gallery = engine::Platform().gallery;
    if (!screenshotTex || !gallery) {
        OnSaveDone("no gallery to save to");
        return;
    }
    saving_ = true;
    gallery->SaveImageToGallery(screenshotTex, kGalleryAlbum, ShareFileName(WallClock()),
                                [self = engine::Ref<PortalMediator>(this)](const std::string& error) {
                                    if (self) self->OnSaveDone(error);
                                });
}

void PortalMediator::OnSaveDone(const std::string& error) {
    saving_ = false;
    if (!error.empty()) {
        engine::LogWarning("The snapshot was not saved to the gallery: " + error);
        mediaSavedText->text = kSaveFailedText;
        if (saveLabel) saveLabel->text = kSaveRetryLabel;
        ShowMediaSavedNotice();
        return;
    }
    const auto* model = Config::Instance && Config::Instance->ConfigModel ? &*Config::Instance->ConfigModel : nullptr;
    mediaSavedText->text = model ? model->portal->mediaSavedText.value_or("") : "";
    if (saveLabel) saveLabel->text = kSaveLabel;
    ShowMediaSavedNotice();
    BackToCaptureSection();
}

void PortalMediator::ShowMediaSavedNotice() {
    engine::Text* notice = mediaSavedText;
    // Three tweens in a chain: 0.25 s fading in, 1 s holding, 0.25 s fading out, so 1.5 s in all.
    // The middle one has no setter and serves only as a timer. The lambdas capture the notice
    // itself, not this object.
    engine::FadeText(*notice, 1.0f, kNoticeFadeSeconds).OnComplete([notice] {
        engine::TweenValue(0.0f, 1.0f, kNoticeHoldSeconds, nullptr).SetTarget(*notice).OnComplete([notice] {
            engine::FadeText(*notice, 0.0f, kNoticeFadeSeconds);
        });
    });
}

void PortalMediator::ShareScreenShot() {
    // The picture and its name are fixed at the tap, so a capture taken while the request waits
    // does not replace what is shared.
    sharesAsked_.push_back({screenshotTex, ShareFileName(WallClock())});
    ShareWhenWritten();
    BackToCaptureSection();
}

// Whether the snapshot file exists is known once its write has ended; until then the share
// waits, and the frames go on.
void PortalMediator::ShareWhenWritten() {
    if (sharesAsked_.empty() || snapshotFile_.Writing()) return;
    const auto asked = std::move(sharesAsked_);
    sharesAsked_.clear();
    platform::ShareSheet* sheet = engine::Platform().share;
    for (const auto& share : asked) {
        if (share.picture && sheet && platform::FileExists(screenShotPath)) {
            sheet->ShareImage(share.picture, share.fileName, "image/*", "",
                              WarnOnFailure("The snapshot could not be shared: "));
        } else {
            engine::Log("Error sharing .Try again later");
        }
    }
}

void PortalMediator::DeleteScreenShot() { BackToCaptureSection(); }

void PortalMediator::BackToCaptureSection() {
    shareScreen->HideScreen.Invoke();
    captureSection->ShowScreen.Invoke();
}

}  // namespace kestro::Portal
