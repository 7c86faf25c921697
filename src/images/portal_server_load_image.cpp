/*
 * Shows the image of one address on a raw image or, in 3D mode, on a mesh material. Setting an
 * address first tries the downloader's memory map, then starts its routine, whose announcement
 * comes back to OnImageDownloadingDone. imageURL ties these together: announcements for other
 * addresses are ignored, so a late download of an earlier address does not replace the current
 * picture.
 */
#include "kestro/images/portal_server_load_image.h"

#include "kestro/images/device_class.h"
#include "kestro/images/float_text.h"
#include "kestro/images/portal_image_downloader.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/portal/document/config.h"
#include "kestro/portal/document/requested_images.h"

namespace kestro::Portal {

void ServerLoadImage::Start() {
    // Comes before the subscription and the offline artwork, because both ways of showing a
    // picture skip a null rawImage.
    rawImage = FindComponent<engine::RawImage>();
    if (ImageDownloader::Instance) {
        ImageDownloader::Instance->ImageDownloadingDone.Add(
            *this, [this](const std::string& url) { OnImageDownloadingDone(url); });
    } else {
        engine::LogError("ServerLoadImage on " + gameObject().name + " found no Portal ImageDownloader");
    }
    if (offlineMode) SetOfflineAssets();
}

// Starts no download: the image appears at once if it is in memory, otherwise when its address is
// announced.
void ServerLoadImage::ImageURL(const std::string& url) {
    imageURL = url;
    OnImageDownloadingDone(url);
}

void ServerLoadImage::SetAssetUrl(const std::string& url) {
    // Must precede the routine: a disk hit is announced during the routine itself, and the handler
    // drops an address that is not yet imageURL.
    ImageURL(url);
    if (!ImageDownloader::Instance) {
        engine::LogError("ServerLoadImage on " + gameObject().name + " cannot load " + url +
                         ": no Portal ImageDownloader in the scene");
        return;
    }
    StartRoutine(ImageDownloader::Instance->GetTexture2DFromURL(url, Config::NamesFromPublicAddress()));
}

void ServerLoadImage::SetAssetUrl(const MultipleScreenAssets& assets) {
    const auto& app = *engine::Platform().application;
    const float r = ScreenRatio(app.screenWidth(), app.screenHeight());
    engine::Log("Screen ratio " + FloatText(r));
    SetAssetUrl(ScreenAssetUrl(assets, DeviceClassName(DeviceClassFor(r))));
}

void ServerLoadImage::SetAsserUrl3D(const std::string& url, const std::string& textureName) {
    imageURL = url;
    this->textureName = textureName;
    // Set with textureName before the load, since an image in memory is shown inside SetAssetUrl.
    // The mode stays on, so later addresses go to the mesh too.
    is3D = true;
    SetAssetUrl(url);
}

void ServerLoadImage::SetOfflineAssets() {
    std::shared_ptr<engine::Texture> artwork;
    switch (CurrentDeviceClass()) {
        case DeviceClass::iphonex: artwork = iphonex; break;
        case DeviceClass::iphone6p7p: artwork = iphone6p7p; break;
        case DeviceClass::iphone67: artwork = iphone67; break;
        case DeviceClass::iphone5: artwork = iphone5; break;
        case DeviceClass::iphone4: artwork = iphone4; break;
        case DeviceClass::ipad: artwork = ipad; break;
        case DeviceClass::android: artwork = android; break;
    }
    // An artwork field left unset gives null here, which replaces the texture shown before.
    if (rawImage) rawImage->texture = artwork;
}

void ServerLoadImage::OnImageDownloadingDone(const std::string& url) {
    if (url != imageURL) return;
    const auto found = ImageDownloader::SeverAssets.find(imageURL);
    if (found == ImageDownloader::SeverAssets.end()) return;
    ShowTexture(found->second);
}

void ServerLoadImage::ShowTexture(const std::shared_ptr<engine::Texture>& texture) {
    if (!is3D) {
        if (rawImage) rawImage->texture = texture;
        return;
    }
    auto* renderer = FindComponent<engine::MeshRenderer>();
    if (!renderer || renderer->materials.empty() || !renderer->materials.front()) {
        engine::LogWarning("ServerLoadImage on " + gameObject().name + " has no mesh material for " + textureName);
        return;
    }
    // Works on a copy, so other objects sharing the material keep their texture. Later images
    // reuse the copy; a new one is made only when the renderer's first material has been exchanged
    // since.
    if (renderer->materials.front() != ownMaterial_) {
        ownMaterial_ = std::make_shared<engine::Material>(*renderer->materials.front());
        renderer->materials.front() = ownMaterial_;
    }
    ownMaterial_->SetTexture(textureName, texture);
}

}  // namespace kestro::Portal
