#include <gtest/gtest.h>

#include <string>

#include <opencv2/imgproc.hpp>

#include "platform/tracking/synthetic_views.h"
#include "platform/tracking/trackability.h"

namespace {

using namespace engine;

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
            const cv::Rect cell(x, y, std::min(tile.cols, size.width - x), std::min(tile.rows, size.height - y));
            tile(cv::Rect(0, 0, cell.width, cell.height)).copyTo(page(cell));
        }
    return page;
}

// Two black and two white squares: tiled, a checkerboard.
cv::Mat Checker(int square) {
    cv::Mat tile(2 * square, 2 * square, CV_8UC3, cv::Scalar(255, 255, 255));
    tile(cv::Rect(0, 0, square, square)).setTo(cv::Scalar(0, 0, 0));
    tile(cv::Rect(square, square, square, square)).setTo(cv::Scalar(0, 0, 0));
    return tile;
}

cv::Mat Shrunk(const cv::Mat& page, cv::Size size) {
    cv::Mat small;
    cv::resize(page, small, size, 0, 0, cv::INTER_AREA);
    return small;
}

// The expected ratings were checked against detection: in 40 synthetic camera views each
// (20-60% of the frame height, tilted, blurred, darkened), textured pages were found in 38-39,
// the page with texture in one corner in none, tiled and checkered pages in none, a flat page
// in none.
TEST(TrackabilityTest, RatesPicturesByTheirWeakestPointWithTheReason) {
    const cv::Mat textured = MakeMarkerPicture(0);
    struct Case {
        const char* name;
        cv::Mat picture;
        int minScore;
        int maxScore;
        std::string reason;  // the start of it
    };
    const Case cases[] = {
        {"textured page", textured, 5, 5, "good: "},
        {"flat colour", cv::Mat(640, 480, CV_8UC3, cv::Scalar(200, 30, 30)), 0, 0, "too few features (0)"},
        {"texture in one corner", OnWhitePaper(MakeMarkerPicture(7), {0, 0, 120, 160}), 0, 1, "features bunched in one place"},
        {"one tile repeated", Tiled(textured(cv::Rect(100, 100, 60, 60)).clone(), {480, 640}), 0, 1, "repetitive pattern"},
        {"checkerboard", Tiled(Checker(40), {480, 640}), 0, 1, "repetitive pattern"},
        {"a thumbnail", Shrunk(textured, {60, 80}), 1, 2, "too small (60 x 80 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackabilityRating rating = RateTrackability(*TextureFromRgb(c.picture));
        EXPECT_GE(rating.score, c.minScore) << rating.reason;
        EXPECT_LE(rating.score, c.maxScore) << rating.reason;
        EXPECT_EQ(rating.reason.rfind(c.reason, 0), 0u) << rating.reason;
    }
}

TEST(TrackabilityTest, APictureWithoutPixelsRatesZero) {
    const TrackabilityRating rating = RateTrackability(Texture());
    EXPECT_EQ(rating.score, 0);
    EXPECT_EQ(rating.reason, "the picture cannot be read: the picture has no pixels");
}

}  // namespace
