#pragma once

#include <string>

#include "host/event_log.h"

namespace kestro::host {

// A picture of the run: one lane per screen showing when it was visible (its fade alpha), and
// marks for requests, touches, presses and host calls along the time axis.
std::string RenderTimelineSvg(const EventLog& log, double duration);

}  // namespace kestro::host
