#pragma once

#include <memory>
#include <string>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/material.h"
#include "kestro/platform/engine/texture.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/portal/document/config_model.h"

namespace kestro::Portal {

// Shows the portal texture cache's image of one address on a raw image, or on the object's
// mesh material when is3D. Authored offline artwork per device class can stand in until then.
class ServerLoadImage : public engine::Component {
public:
    engine::RawImage* rawImage = nullptr;
    std::shared_ptr<engine::Texture> android;
    std::shared_ptr<engine::Texture> ipad;
    std::shared_ptr<engine::Texture> ipadretina;
    std::shared_ptr<engine::Texture> iphone4;
    std::shared_ptr<engine::Texture> iphone5;
    std::shared_ptr<engine::Texture> iphone6p7p;
    std::shared_ptr<engine::Texture> iphone67;
    std::shared_ptr<engine::Texture> iphonex;
    std::string imageURL;
    bool offlineMode = true;
    std::string format;
    bool is3D = false;
    std::string textureName;

    const std::string& ImageURL() const { return imageURL; }
    // Shows the address's texture at once if it is in memory; starts no download.
    void ImageURL(const std::string& url);

    void SetAssetUrl(const std::string& url);
    // The device-class variant: parentUrl + class name + "." + format.
    void SetAssetUrl(const MultipleScreenAssets& assets);
    void SetAsserUrl3D(const std::string& url, const std::string& textureName);
    void SetOfflineAssets();
    void OnImageDownloadingDone(const std::string& url);

    void Start() override;

private:
    void ShowTexture(const std::shared_ptr<engine::Texture>& texture);

    // The renderer's material, copied once so that other objects sharing it are not touched.
    std::shared_ptr<engine::Material> ownMaterial_;
};

}  // namespace kestro::Portal
