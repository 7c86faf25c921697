#pragma once

#include <memory>
#include <string>

#include "kestro/images/asset_package.h"
#include "kestro/net/program_config_model.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/ui.h"

namespace kestro::GamedayProgram {

// Shows the hunt texture cache's image of ImageURL on the object's raw image and fits an
// aspect-ratio fitter, if there is one, to the picture.
class ServerLoadImage : public engine::Component {
public:
    engine::RawImage* rawImage = nullptr;
    std::string ImageURL;

    // Each call attaches the handler once more, in addition to the attachment made at start.
    // namedByPublicDocument: the address came from a document served from a public address.
    void SetAssetUrl(const std::string& url, bool namedByPublicDocument);
    // The device-class variant: parentUrl + class name + ".png".
    void SetAssetUrl(const MultipleScreenAssets& assets, bool namedByPublicDocument);
    // Shows a texture of a loaded package: assetPath itself, or assetPath + class name + ".png".
    void SetAssetUrl(const std::shared_ptr<AssetPackage>& bundle, const std::string& assetPath, bool useAspectRatio);
    void OnImageDownloadingDone(const std::string& url);

    void OnEnable() override;
    void Start() override;

private:
    void AttachHandler();
    void StartLoad(const std::string& url, bool namedByPublicDocument);
};

}  // namespace kestro::GamedayProgram
