#pragma once

#include <string>

#include "kestro/platform/engine/texture.h"

namespace kestro::backends::tracking {

struct TrackabilityRating {
    int score = 0;       // 0 (rarely recognised) to 5 (recognised in nearly every view)
    int views = 0;       // simulated camera views tried
    int found = 0;       // of them, those in which the recogniser found the picture
    std::string reason;  // what was measured, and what to change to do better
};

// How well a marker picture will be recognised by the camera-feed tracker. The score is
// measured: the share of simulated hand-held camera views of the printed picture (small and
// large, turned, tilted, blurred, dim or bright, noisy, over a cluttered table) in which the
// recogniser finds it. Below 5 the reason advises on the picture's weakest point as the
// recogniser sees it: its size, its texture, its contrast, how its detail spreads over the page,
// or repetition. Any picture that decodes is accepted; the score only predicts how soon and how
// reliably it is found.
TrackabilityRating RateTrackability(const engine::Texture& picture);

}  // namespace kestro::backends::tracking
