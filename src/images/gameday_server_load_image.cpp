/*
 * Puts a picture on the object's raw image, either from the hunt's image downloader or from a
 * loaded asset package. Downloads finish through an event: a SetAssetUrl call records ImageURL and
 * starts the load, and OnImageDownloadingDone later takes the texture from the downloader's shared
 * map. Package pictures are set at once, without the event. ImageURL ties the two ends together,
 * since a finished download is shown only if its address is still the current one.
 */
#include "kestro/images/gameday_server_load_image.h"

#include "kestro/images/device_class.h"
#include "kestro/images/float_text.h"
#include "kestro/images/gameday_image_downloader.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/log.h"

namespace kestro::GamedayProgram {

void ServerLoadImage::OnEnable() { rawImage = FindComponent<engine::RawImage>(); }

void ServerLoadImage::Start() {
    rawImage = FindComponent<engine::RawImage>();
    AttachHandler();
}

void ServerLoadImage::AttachHandler() {
    if (!ImageDownloader::Instance) {
        engine::LogError("ServerLoadImage on " + gameObject().name + " found no GamedayProgram ImageDownloader");
        return;
    }
    ImageDownloader::Instance->ImageDownloadingDone.Add(
        *this, [this](const std::string& url) { OnImageDownloadingDone(url); });
}

void ServerLoadImage::StartLoad(const std::string& url, bool namedByPublicDocument) {
    if (!ImageDownloader::Instance) {
        engine::LogError("ServerLoadImage on " + gameObject().name + " cannot load " + url +
                         ": no GamedayProgram ImageDownloader in the scene");
        return;
    }
    StartRoutine(ImageDownloader::Instance->GetTexture2DFromURL(url, namedByPublicDocument));
}

void ServerLoadImage::SetAssetUrl(const std::string& url, bool namedByPublicDocument) {
    // Set before the load starts, because the handler compares each finished address with it.
    ImageURL = url;
    AttachHandler();
    StartLoad(url, namedByPublicDocument);
}

void ServerLoadImage::SetAssetUrl(const MultipleScreenAssets& assets, bool namedByPublicDocument) {
    const auto& app = *engine::Platform().application;
    const float r = ScreenRatio(app.screenWidth(), app.screenHeight());
    engine::Log("Screen ratio " + FloatText(r));
    // parentUrl is joined as it stands, with no separator added. A 1080x1920 screen has ratio
    // 0.5625, so "iphone67.png" is appended. This overload attaches no handler and relies on one
    // attached earlier, such as in Start.
    ImageURL = assets.parentUrl + DeviceClassName(DeviceClassFor(r)) + ".png";
    StartLoad(ImageURL, namedByPublicDocument);
    engine::Log("Downloading: " + ImageURL);
}

void ServerLoadImage::SetAssetUrl(const std::shared_ptr<AssetPackage>& bundle, const std::string& assetPath,
                                  bool useAspectRatio) {
    // Replacing ImageURL also makes a download still under way for the old address be ignored when
    // it ends. On a 768x1024 screen, ratio 0.75, the path "ui/splash_" becomes
    // "ui/splash_ipad.png".
    ImageURL = useAspectRatio ? assetPath + DeviceClassName(CurrentDeviceClass()) + ".png" : assetPath;
    if (!bundle) {
        engine::LogError("ServerLoadImage on " + gameObject().name + " has no asset package for " + ImageURL);
        return;
    }
    auto texture = bundle->LoadTexture(ImageURL);
    if (!texture) engine::LogWarning("The asset package has no picture named " + ImageURL);
    // A missing picture sets null here and so clears the one shown, whereas a missing package
    // returns earlier and leaves it in place. The aspect fitter is not adjusted for package
    // pictures.
    if (rawImage) rawImage->texture = std::move(texture);
}

void ServerLoadImage::OnImageDownloadingDone(const std::string& url) {
    // The event reports every finished address to every attached component. With several
    // attachments this runs once for each, and the repeats only set the same values again.
    if (url != ImageURL) return;
    const auto found = ImageDownloader::UltimateHeadshotLookup.find(ImageURL);
    // An address can be reported without a texture in the map; the current picture then stays.
    if (found == ImageDownloader::UltimateHeadshotLookup.end()) return;
    const auto& texture = found->second;
    if (rawImage) rawImage->texture = texture;
    engine::Log("Texture Width: " + std::to_string(texture->width()));
    engine::Log("Texture Height: " + std::to_string(texture->height()));
    if (auto* fitter = FindComponent<engine::AspectKeeper>()) {
        fitter->aspectMode = engine::AspectRule::WidthControlsHeight;
        // The casts avoid whole-number division, which would turn 1080x1920 into 0 instead of
        // 0.5625.
        fitter->aspectRatio = static_cast<float>(texture->width()) / static_cast<float>(texture->height());
    }
}

}  // namespace kestro::GamedayProgram
