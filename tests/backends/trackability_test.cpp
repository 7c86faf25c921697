/*
 * Checks that a picture's trackability rating agrees with how often a recognizer really finds that
 * picture. Small helpers build pages with one known shortcoming each, such as repeated tiles or
 * low contrast. Each page is rated, then rendered separately into simulated camera views and
 * searched for, and the two shares must lie close together. The reason text is checked too, since
 * it has to name the change that suits the shortcoming.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <opencv2/imgproc.hpp>

#include "kestro/backends/tracking/marker_geometry.h"
#include "kestro/backends/tracking/marker_recognizer.h"
#include "kestro/backends/tracking/synthetic_views.h"
#include "kestro/backends/tracking/trackability.h"

namespace kestro::test {

namespace {

using namespace engine;
using backends::tracking::MakeClutter;
using backends::tracking::MakeMarkerPicture;
using backends::tracking::MarkerRecognizer;
using backends::tracking::Quad;
using backends::tracking::RandomHandHeldView;
using backends::tracking::RateTrackability;
using backends::tracking::RenderView;
using backends::tracking::TextureFromRgb;
using backends::tracking::TrackabilityRating;
using backends::tracking::ViewParams;

// The page is 480 wide and 640 high, as cv::Mat takes rows first, and `where` must lie inside it.
// page(where) is a view on the page's own pixels, so copyTo writes into the page as long as the
// print has the same type, CV_8UC3.
cv::Mat OnWhitePaper(const cv::Mat& print, cv::Rect where) {
    cv::Mat page(640, 480, CV_8UC3, cv::Scalar(250, 250, 250));
    cv::Mat scaled;
    cv::resize(print, scaled, where.size(), 0, 0, cv::INTER_AREA);
    scaled.copyTo(page(where));
    return page;
}

cv::Mat Tiled(const cv::Mat& tile, cv::Size size) {
    cv::Mat page(size, CV_8UC3);
    for (int y = 0; y < size.height; y += tile.rows)
        for (int x = 0; x < size.width; x += tile.cols) {
            // Tiles at the right and bottom edges are cut to what is left of the page. An 80 x 80
            // tile fills a 480 x 640 page exactly, 6 across and 8 down.
            const cv::Rect cell(x, y, std::min(tile.cols, size.width - x), std::min(tile.rows, size.height - y));
            tile(cv::Rect(0, 0, cell.width, cell.height)).copyTo(page(cell));
        }
    return page;
}

// Two black and two white squares: tiled, a checkerboard.
cv::Mat Checker(int square) {
    cv::Mat tile(2 * square, 2 * square, CV_8UC3, cv::Scalar(255, 255, 255));
    // Only the two squares on one diagonal turn black, so the colours go on alternating across the
    // seams between tiles.
    tile(cv::Rect(0, 0, square, square)).setTo(cv::Scalar(0, 0, 0));
    tile(cv::Rect(square, square, square, square)).setTo(cv::Scalar(0, 0, 0));
    return tile;
}

cv::Mat Shrunk(const cv::Mat& page, cv::Size size) {
    cv::Mat small;
    cv::resize(page, small, size, 0, 0, cv::INTER_AREA);
    return small;
}

// The page's grey levels squeezed into a narrow band around mid grey.
cv::Mat Faded(const cv::Mat& page, double keep) {
    cv::Mat faded;
    // The offset holds grey 128 in place while other levels move towards it. With keep = 0.12,
    // black becomes about 113 and white about 143.
    page.convertTo(faded, -1, keep, 128.0 * (1.0 - keep));
    return faded;
}

// The share of views in which a page is recognised, on views of its own (other seeds, a
// second table) that the rating never saw.
double FoundShare(const cv::Mat& page) {
    const cv::Size frame(640, 480);
    MarkerRecognizer recognizer;
    recognizer.AddTarget(0, TextureFromRgb(page), 0.2f);
    recognizer.WaitUntilReady();
    // One generator with a fixed seed supplies the poses in turn, so the same sequence of views
    // comes up on each run and for each page.
    cv::RNG rng(907);
    constexpr int kViews = 24;
    int found = 0;
    for (int v = 0; v < kViews; ++v) {
        const ViewParams view = RandomHandHeldView(rng);
        Quad truth;
        cv::Mat grey;
        cv::cvtColor(RenderView(MakeClutter(9000 + v, frame), page, view, &truth, 50 + v), grey, cv::COLOR_RGB2GRAY);
        // Each view has to count on its own, so what the recognizer remembers from the one before
        // is dropped first.
        recognizer.Forget();
        for (const auto& s : recognizer.Process(grey)) {
            double worst = 0.0;
            // Corners are compared by index, so an outline in the right place but turned by a
            // quarter does not count as found.
            for (int i = 0; i < 4; ++i) worst = std::max(worst, cv::norm(s.outline[i] - truth[i]));
            // The worst corner may be off by a tenth of the page's height in the view: with a
            // heightFraction of 0.5 that is 0.1 * 0.5 * 480 = 24 pixels.
            if (worst < 0.1 * view.heightFraction * frame.height) {
                ++found;
                // Leaving at the first match counts a view at most once.
                break;
            }
        }
    }
    // Without the cast the integer division would give 0 for every share below 1.
    return static_cast<double>(found) / kViews;
}

// The rating is measured, so it predicts recognition on views it has not seen, and below the top
// score it names the change that would help most.
TEST(TrackabilityTest, TheScorePredictsRecognitionAndTheReasonSaysWhatToChange) {
    const cv::Mat textured = MakeMarkerPicture(0);
    struct Case {
        const char* name;
        cv::Mat picture;
        int minScore;
        int maxScore;
        std::string advice;  // in the reason; empty: none is given
    };
    // Score ranges are used because the score comes from measurement. The two faded prints show
    // the scale: 0.12 leaves about 30 grey levels and may score 1 at most, while 0.3 leaves about
    // 76 and may score 1 to 4, both with the same advice.
    const Case cases[] = {
        {"textured page", textured, 4, 5, ""},
        {"flat colour", cv::Mat(640, 480, CV_8UC3, cv::Scalar(200, 30, 30)), 0, 0, "add texture: only 0 features"},
        {"texture in one corner", OnWhitePaper(MakeMarkerPicture(7), {0, 0, 120, 160}), 0, 2, "spread the detail"},
        {"one tile repeated", Tiled(MakeMarkerPicture(3, {80, 80}), {480, 640}), 0, 1, "avoid repetition"},
        {"checkerboard", Tiled(Checker(40), {480, 640}), 0, 1, "avoid repetition"},
        // Enlarged, a small picture keeps its large shapes, which are what a camera sees anyway.
        {"a thumbnail", Shrunk(textured, {60, 80}), 4, 5, ""},
        {"a tiny thumbnail", Shrunk(textured, {15, 20}), 0, 1, "use a larger picture: it is 15 x 20 pixels"},
        {"faded print", Faded(textured, 0.12), 0, 1, "raise the contrast"},
        {"half-faded print", Faded(textured, 0.3), 1, 4, "raise the contrast"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackabilityRating rating = RateTrackability(*TextureFromRgb(c.picture));
        const double share = FoundShare(c.picture);
        EXPECT_GE(rating.score, c.minScore) << rating.reason;
        EXPECT_LE(rating.score, c.maxScore) << rating.reason;
        // Stops here before the division below could divide by zero.
        ASSERT_GT(rating.views, 0);
        // One of the 24 views in FoundShare weighs about 0.04, so a tolerance of 0.2 lets the two
        // shares differ by some four views.
        EXPECT_NEAR(static_cast<double>(rating.found) / rating.views, share, 0.2) << rating.reason;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(rating.reason.rfind("found in " + std::to_string(rating.found) + " of " +
                                          std::to_string(rating.views) + " simulated camera views",
                                      0),
                  0u)
            << rating.reason;
        // Advice follows a "; ", so a reason without that separator gives none.
        if (c.advice.empty()) EXPECT_EQ(rating.reason.find("; "), std::string::npos) << rating.reason;
        else
            EXPECT_NE(rating.reason.find("; to be found sooner and more often, " + c.advice), std::string::npos)
                << rating.reason;
    }
}

TEST(TrackabilityTest, APictureWithoutPixelsRatesZero) {
    const TrackabilityRating rating = RateTrackability(Texture());
    EXPECT_EQ(rating.score, 0);
    EXPECT_EQ(rating.reason, "the picture cannot be read: the picture has no pixels");
}

}  // namespace

}  // namespace kestro::test
