/*
 * Finds the raw image behind an image widget and fades it, treating a null or no longer alive
 * widget as having no picture.
 */
#include "kestro/program/widget_picture.h"

#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/tween.h"

namespace kestro::GamedayProgram {

engine::RawImage* WidgetPicture(const ServerLoadImage* widget) {
    if (!widget || !widget->IsAlive()) return nullptr;
    // The widget's own pointer wins; its components are searched only while that is unset.
    return widget->rawImage ? widget->rawImage : widget->FindComponent<engine::RawImage>();
}

void FadeWidgetPicture(const ServerLoadImage* widget, float alpha, double seconds) {
    if (engine::RawImage* picture = WidgetPicture(widget)) engine::FadeRawImage(*picture, alpha, seconds);
}

}  // namespace kestro::GamedayProgram
