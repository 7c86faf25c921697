#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kestro/portal/document/config_model.h"

namespace kestro::Portal {

// The variant of a full-screen image for a device class ("iphonex", "android", ...).
std::string ScreenAssetUrl(const MultipleScreenAssets& assets, std::string_view deviceClass);

struct RequestedImage {
    enum class Role { Sponsor, Headline, Generate, Capture, PortalDoor, Skydome, Splash, Instructions, Hotspot };
    Role role;
    std::string url;   // may be empty, or repeat another entry's: the scene asks for it all the same
    std::string path;  // the field it comes from, as a JSON path
};

// Every image the portal scene asks for when the document is ready, in this order: the
// sponsor logo, headline, generate and capture pictures, the door's texture, the dome's
// picture (also when it plays a clip), the splash and instructions variants of the device
// class, and the picture of each image hotspot. The records the scene requires must be present.
std::vector<RequestedImage> RequestedImages(const portal& document, std::string_view deviceClass);

}  // namespace kestro::Portal
