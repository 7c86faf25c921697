#pragma once

#include <string>

#include "platform/graphics/texture.h"

namespace engine {

struct TrackabilityRating {
    int score = 0;       // 0 (will not track) to 5 (tracks well)
    std::string reason;  // the weakest point of the picture, or why it is good
};

// How well a marker picture will be recognised by the camera-feed tracker, judged on the
// picture as the recogniser sees it: its size, the number of features, how they spread over
// the page, and how many look alike. The score is that of the weakest of these.
TrackabilityRating RateTrackability(const Texture& picture);

}  // namespace engine
