/*
 * Sorts screens into artwork classes by their width-to-height ratio. The ratio is first snapped to
 * small whole numbers by AspectRatio, so sizes that differ by a pixel or so meet the same narrow
 * band. The class names end up in picture addresses and package entry names, so changing one
 * changes which picture is requested.
 */
#include "kestro/images/device_class.h"

#include "kestro/images/aspect_ratio.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"

namespace kestro {

float ScreenRatio(int width, int height) {
    const glm::vec2 ratio = AspectRatio::GetAspectRatio(width, height);
    return ratio.x / ratio.y;
}

DeviceClass DeviceClassFor(float r) {
    // The order matters, as the iphone67 test alone would also take everything in the iphone6p7p
    // band. 750x1334 is about 0.5622 but snaps to 9:16, so r is 0.5625: it misses 0.5624 and lands
    // in iphone67. NaN fails every test and reaches the last line.
    if (r <= 0.5f) return DeviceClass::iphonex;
    if (0.5f < r && r <= 0.5624f) return DeviceClass::iphone6p7p;
    if (0.5f < r && r <= 0.5626f) return DeviceClass::iphone67;
    if (0.563f < r && r <= 0.6f) return DeviceClass::iphone5;
    if (0.6f < r && r <= 0.7f) return DeviceClass::iphone4;
    if (r > 0.7f) return DeviceClass::ipad;
    return DeviceClass::android;
}

DeviceClass CurrentDeviceClass() {
    const auto& app = *engine::Platform().application;
    return DeviceClassFor(ScreenRatio(app.screenWidth(), app.screenHeight()));
}

const char* DeviceClassName(DeviceClass deviceClass) {
    switch (deviceClass) {
        case DeviceClass::iphonex: return "iphonex";
        case DeviceClass::iphone6p7p: return "iphone6p7p";
        case DeviceClass::iphone67: return "iphone67";
        case DeviceClass::iphone5: return "iphone5";
        case DeviceClass::iphone4: return "iphone4";
        case DeviceClass::ipad: return "ipad";
        case DeviceClass::android: return "android";
    }
    return "android";
}

}  // namespace kestro
