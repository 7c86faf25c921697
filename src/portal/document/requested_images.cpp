/*
 * Collects the portal document's image addresses, each with its role and the JSON path of its
 * field. Absent optional texts become empty strings and their entries stay in the list. The
 * sponsor, splash, instructions and hotspots records are dereferenced untested, so
 * MissingRequiredRecord should have found none of them missing before.
 */
#include "kestro/portal/document/requested_images.h"

namespace kestro::Portal {

std::string ScreenAssetUrl(const MultipleScreenAssets& assets, std::string_view deviceClass) {
    // With parentUrl "art/", class "iphonex" and format "png" this gives "art/iphonex.png": the
    // dot is added here, the slash is not.
    return assets.parentUrl.value_or("") + std::string(deviceClass) + "." + assets.format.value_or("");
}

std::vector<RequestedImage> RequestedImages(const portal& document, std::string_view deviceClass) {
    using Role = RequestedImage::Role;
    std::vector<RequestedImage> images = {
        {Role::Sponsor, document.sponsor->url.value_or(""), "$.portal.sponsor.url"},
        {Role::Headline, document.headline.value_or(""), "$.portal.headline"},
        {Role::Generate, document.generate.value_or(""), "$.portal.generate"},
        {Role::Capture, document.capture.value_or(""), "$.portal.capture"},
        {Role::PortalDoor, document.portalDoor.value_or(""), "$.portal.portalDoor"},
        {Role::Skydome, document.skydomeImage.value_or(""), "$.portal.skydomeImage"},
        {Role::Splash, ScreenAssetUrl(*document.splash, deviceClass), "$.portal.splash.parentUrl"},
        {Role::Instructions, ScreenAssetUrl(*document.instructions, deviceClass), "$.portal.instructions.parentUrl"},
    };
    const auto& hotspots = *document.hotspots;
    // The index in the path counts the whole list, so an image after one video is hotspots[1].
    for (std::size_t i = 0; i < hotspots.size(); ++i)
        if (hotspots[i].contentType == "image")
            images.push_back({Role::Hotspot, hotspots[i].imageURL.value_or(""),
                              "$.portal.hotspots[" + std::to_string(i) + "].imageURL"});
    return images;
}

}  // namespace kestro::Portal
