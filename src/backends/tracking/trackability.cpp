#include "kestro/backends/tracking/trackability.h"

#include <algorithm>
#include <array>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "kestro/backends/tracking/marker_features.h"
#include "kestro/backends/tracking/marker_geometry.h"
#include "kestro/backends/tracking/marker_recognizer.h"
#include "kestro/backends/tracking/synthetic_views.h"

namespace kestro::backends::tracking {

using engine::Texture;

namespace {

constexpr int kViews = 30;
const cv::Size kFrame(640, 480);
// Shares of the views found for scores 1 to 5.
constexpr std::array<double, 5> kFoundSteps{0.15, 0.35, 0.55, 0.7, 0.85};

constexpr int kGrid = 4;  // the page is judged in 4 x 4 areas
// Two features closer than this are one corner found at two pyramid levels, not a repeat.
constexpr float kSameSpotPx = 8.0f;
// Descriptors this close are confused by the matcher's ratio test once camera noise is added.
constexpr int kLookAlikeHamming = 50;
constexpr float kOrbBorder = 31.0f;  // ORB's default edge threshold

// One property of the picture, graded 0 (the likely cause of misses) to 1 (no obstacle), and
// what to change about it.
struct Weakness {
    double grade;
    std::string advice;
};

double Grade(double value, double poor, double fine) { return std::clamp((value - poor) / (fine - poor), 0.0, 1.0); }

std::string Percent(double fraction) { return std::to_string(static_cast<int>(fraction * 100.0 + 0.5)) + "%"; }

Weakness Size(const Texture& picture) {
    // Below the recogniser's reference size the picture is enlarged and its features blur.
    return {Grade(std::max(picture.width(), picture.height()), 40, 320),
            "use a larger picture: it is " + std::to_string(picture.width()) + " x " +
                std::to_string(picture.height()) + " pixels; give at least 320 on the longer side"};
}

Weakness Detail(const MarkerFeatures& features) {
    const auto n = features.keypoints.size();
    return {Grade(static_cast<double>(n), 30, 400),
            "add texture: only " + std::to_string(n) +
                " features (corners of shapes, lettering and fine detail make them; flat areas and soft "
                "gradients make none)"};
}

Weakness Contrast(const MarkerFeatures& features) {
    cv::Scalar mean;
    cv::Scalar deviation;
    cv::meanStdDev(features.thumbnail, mean, deviation);
    return {Grade(deviation[0], 12, 45), "raise the contrast: the grey levels spread only " +
                                             std::to_string(static_cast<int>(deviation[0])) +
                                             " of 255 (dark detail on light paper, or light on dark, works best)"};
}

Weakness Spread(const MarkerFeatures& features) {
    // ORB finds nothing within its patch border of the reference's edges: the areas are laid
    // over the inner part where features can be.
    const cv::Rect2f inner(kOrbBorder, kOrbBorder, std::max(1.0f, features.referenceSize.width - 2.0f * kOrbBorder),
                           std::max(1.0f, features.referenceSize.height - 2.0f * kOrbBorder));
    std::array<int, kGrid * kGrid> cells{};
    for (const auto& k : features.keypoints) {
        const int cx = std::clamp(static_cast<int>((k.pt.x - inner.x) * kGrid / inner.width), 0, kGrid - 1);
        const int cy = std::clamp(static_cast<int>((k.pt.y - inner.y) * kGrid / inner.height), 0, kGrid - 1);
        ++cells[static_cast<std::size_t>(cy * kGrid + cx)];
    }
    // An area counts when it holds a fair share: at least a quarter of an even split.
    const double fair = std::max(2.0, features.keypoints.size() / (4.0 * kGrid * kGrid));
    const auto covered = std::count_if(cells.begin(), cells.end(), [&](int c) { return c >= fair; });
    return {Grade(static_cast<double>(covered), 2, 11),
            "spread the detail over the page: only " + std::to_string(covered) +
                " of its 16 areas have enough, so a page partly out of view or partly shaded is lost"};
}

Weakness Repetition(const MarkerFeatures& features) {
    const cv::Mat& d = features.descriptors;
    if (d.rows < 2) return {0.0, "avoid repetition: no feature on the page stands out"};
    int lookAlike = 0;
    for (int i = 0; i < d.rows; ++i) {
        for (int j = 0; j < d.rows; ++j) {
            if (i == j) continue;
            const cv::Point2f apart = features.keypoints[i].pt - features.keypoints[j].pt;
            if (apart.dot(apart) < kSameSpotPx * kSameSpotPx) continue;
            if (cv::norm(d.row(i), d.row(j), cv::NORM_HAMMING) < kLookAlikeHamming) {
                ++lookAlike;
                break;
            }
        }
    }
    const double alike = static_cast<double>(lookAlike) / d.rows;
    return {Grade(1.0 - alike, 0.2, 0.8),
            "avoid repetition: " + Percent(alike) +
                " of the features look like another one on the page (tiles, stripes, checks and repeated "
                "logos confuse the recogniser)"};
}

double CornerError(const Quad& a, const Quad& b) {
    double worst = 0.0;
    for (int i = 0; i < 4; ++i) worst = std::max(worst, cv::norm(a[i] - b[i]));
    return worst;
}

// In how many of the simulated views the recogniser, with only this picture loaded, finds it
// where it is.
int FoundInViews(const std::shared_ptr<const Texture>& picture, const cv::Mat& page) {
    MarkerRecognizer recognizer;
    recognizer.AddTarget(0, picture, 0.2f);
    recognizer.WaitUntilReady();
    cv::RNG rng(61);
    int found = 0;
    for (int v = 0; v < kViews; ++v) {
        const ViewParams view = RandomHandHeldView(rng);
        Quad truth;
        cv::Mat grey;
        cv::cvtColor(RenderView(MakeClutter(300 + v, kFrame), page, view, &truth, v), grey, cv::COLOR_RGB2GRAY);
        recognizer.Forget();
        for (const auto& sighting : recognizer.Process(grey))
            if (CornerError(sighting.outline, truth) < 0.1 * view.heightFraction * kFrame.height) {
                ++found;
                break;
            }
    }
    return found;
}

}  // namespace

TrackabilityRating RateTrackability(const Texture& picture) {
    TrackabilityRating rating;
    std::string error;
    const auto features = ComputeMarkerFeatures(picture, platform::RecognizerOptions{}, &error);
    if (!features) {
        rating.reason = "the picture cannot be read: " + error;
        return rating;
    }
    std::vector<Weakness> weaknesses;
    try {
        const cv::Mat page = RgbFromTexture(picture);
        rating.views = kViews;
        rating.found = FoundInViews(std::make_shared<Texture>(picture), page);
        // In this order, so that a tie names the change an author can make first.
        weaknesses = {Size(picture), Detail(*features), Contrast(*features), Spread(*features), Repetition(*features)};
    } catch (const cv::Exception& e) {
        rating.reason = std::string("the picture cannot be rated: ") + e.what();
        return rating;
    }
    const double share = static_cast<double>(rating.found) / rating.views;
    rating.score = static_cast<int>(
        std::count_if(kFoundSteps.begin(), kFoundSteps.end(), [&](double step) { return share >= step; }));
    rating.reason = "found in " + std::to_string(rating.found) + " of " + std::to_string(rating.views) +
                    " simulated camera views";
    if (rating.score == 5) return rating;
    const auto weakest = std::min_element(weaknesses.begin(), weaknesses.end(),
                                          [](const Weakness& a, const Weakness& b) { return a.grade < b.grade; });
    rating.reason += "; to be found sooner and more often, " +
                     (weakest->grade < 1.0 ? weakest->advice
                                           : std::string("add more detail that differs from one part of the page to "
                                                         "another (shapes, lettering, pictures)"));
    return rating;
}

}  // namespace kestro::backends::tracking
