#pragma once

#include <string>

namespace kestro {

// The screen shapes full-screen artwork comes in, chosen from the reduced screen ratio.
enum class DeviceClass { iphonex, iphone6p7p, iphone67, iphone5, iphone4, ipad, android };
inline constexpr DeviceClass kDeviceClasses[] = {DeviceClass::iphonex, DeviceClass::iphone6p7p, DeviceClass::iphone67,
                                                 DeviceClass::iphone5, DeviceClass::iphone4,    DeviceClass::ipad,
                                                 DeviceClass::android};

// r = a / b of AspectRatio::GetAspectRatio(width, height), as a float quotient.
float ScreenRatio(int width, int height);
// The first class whose band holds r; android for the gap between iphone67 and iphone5 and
// for a ratio that is not a number. Landscape screens fall in ipad.
DeviceClass DeviceClassFor(float r);
// The class of the current screen.
DeviceClass CurrentDeviceClass();
const char* DeviceClassName(DeviceClass deviceClass);

}  // namespace kestro
