#pragma once

#include "kestro/images/gameday_server_load_image.h"
#include "kestro/platform/engine/ui.h"

namespace kestro::GamedayProgram {

// The raw image a hunt image widget shows its picture on, even before the widget was first
// enabled; null without a widget or a raw image.
engine::RawImage* WidgetPicture(const ServerLoadImage* widget);

// Starts fading the widget's picture to `alpha`; does nothing when there is no picture.
void FadeWidgetPicture(const ServerLoadImage* widget, float alpha, double seconds);

}  // namespace kestro::GamedayProgram
