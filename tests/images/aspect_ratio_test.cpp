/*
 * Checks how a screen size becomes a small whole-number ratio and how the quotient of width and
 * height picks a device class. The first tests run real screen sizes through both steps, then
 * probe the class bounds one float at a time. The later ones cover the optional log line and sizes
 * that have no ratio, where the result must be a zero vector and the class android.
 */
#include "kestro/images/aspect_ratio.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "kestro/images/device_class.h"
#include "kestro/platform/engine/log.h"

namespace kestro::test {

namespace {

// The size in pixels, the two parts of the ratio expected from it, and the class expected from its
// quotient.
struct Screen {
    int width;
    int height;
    float a;
    float b;
    const char* deviceClass;
};

class ScreenShapes : public testing::TestWithParam<Screen> {};

TEST_P(ScreenShapes, ReduceToTheirRatioAndDeviceClass) {
    const Screen& s = GetParam();
    const glm::vec2 ratio = AspectRatio::GetAspectRatio(s.width, s.height);
    EXPECT_EQ(ratio.x, s.a);
    EXPECT_EQ(ratio.y, s.b);
    EXPECT_STREQ(DeviceClassName(DeviceClassFor(ScreenRatio(s.width, s.height))), s.deviceClass);
    // The overload that takes a vector must agree with the one that takes whole numbers.
    EXPECT_EQ(AspectRatio::GetAspectRatio(glm::vec2(s.width, s.height)), ratio);
}

// The ratio may be approximate but the class uses the quotient: 750 / 1334 is 0.56222, and times
// 16 that is 8.9955, which snaps to 9, giving 9:16. By contrast 760 / 1350 reduces exactly to
// 76:135. It and 640 / 1136 lie on either side of the bound at 0.563, so they land in android and
// iphone5.
INSTANTIATE_TEST_SUITE_P(Screens, ScreenShapes,
                         testing::Values(Screen{1080, 1920, 9, 16, "iphone67"},   // 0.5625
                                         Screen{1080, 2340, 6, 13, "iphonex"},    // 0.4615
                                         Screen{750, 1334, 9, 16, "iphone67"},    // 0.56222 snaps to 9:16
                                         Screen{1080, 2160, 1, 2, "iphonex"},     // exactly 0.5
                                         Screen{1080, 1800, 3, 5, "iphone5"},     // exactly 0.6
                                         Screen{1200, 1920, 5, 8, "iphone4"},     // 0.625
                                         Screen{1536, 2048, 3, 4, "ipad"},        // 0.75
                                         Screen{1920, 1080, 16, 9, "ipad"},       // landscape
                                         Screen{760, 1350, 76, 135, "android"},   // 0.56296, between the bands
                                         Screen{640, 1136, 40, 71, "iphone5"}));  // 0.56338

TEST(DeviceClassBands, UseSinglePrecisionBoundsInTheirOrder) {
    const struct {
        float r;
        const char* deviceClass;
    } cases[] = {
        {0.5f, "iphonex"},
        {std::nextafter(0.5f, 1.0f), "iphone6p7p"},
        {0.5624f, "iphone6p7p"},
        {0.5625f, "iphone67"},
        {0.5626f, "iphone67"},
        {std::nextafter(0.5626f, 1.0f), "android"},
        {0.563f, "android"},
        {std::nextafter(0.563f, 1.0f), "iphone5"},
        {0.6f, "iphone5"},
        {0.7f, "iphone4"},
        {std::nextafter(0.7f, 1.0f), "ipad"},
        {1.7778f, "ipad"},
        {-1.0f, "iphonex"},
        {std::numeric_limits<float>::quiet_NaN(), "android"},
    };
    for (const auto& c : cases) EXPECT_STREQ(DeviceClassName(DeviceClassFor(c.r)), c.deviceClass) << c.r;
}

TEST(AspectRatioLog, NamesTheUnroundedProductAndTheMultiplier) {
    engine::LogCapture log;
    AspectRatio::GetAspectRatio(1080, 1920);
    AspectRatio::GetAspectRatio(glm::vec2(1080, 1920));
    // Without the third argument neither overload logs.
    EXPECT_TRUE(log.Lines().empty());

    AspectRatio::GetAspectRatio(1080, 1920, true);
    AspectRatio::GetAspectRatio(750, 1334, true);
    AspectRatio::GetAspectRatio(glm::vec2(1080.5f, 1920), true);
    // Repeats the arithmetic in single precision to show that the product really is off 9, about
    // 8.9955, so the logged 8.99 is the value before rounding.
    const float product = (750.0f / 1334.0f) * 16.0f;
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0].text, "Aspect ratio is 9:16 (Resolution: 1080x1920)");
    EXPECT_NE(product, 9.0f);
    EXPECT_EQ(log.Lines()[1].text.rfind("Aspect ratio is 8.99", 0), 0u) << log.Lines()[1].text;
    EXPECT_NE(log.Lines()[1].text.find(":16 (Resolution: 750x1334)"), std::string::npos) << log.Lines()[1].text;
    // The vector overload keeps the fraction of a width in its message.
    EXPECT_NE(log.Lines()[2].text.find("(Resolution: 1080.5x1920)"), std::string::npos) << log.Lines()[2].text;
}

TEST(AspectRatioLimits, AHeightOfZeroHasNoRatioAndFallsInAndroid) {
    EXPECT_EQ(AspectRatio::GetAspectRatio(1080, 0), glm::vec2(0.0f, 0.0f));
    // A very wide ratio would be ipad, so a height of zero must not be treated as one.
    EXPECT_STREQ(DeviceClassName(DeviceClassFor(ScreenRatio(1080, 0))), "android");
    EXPECT_STREQ(DeviceClassName(DeviceClassFor(ScreenRatio(0, 0))), "android");
}

TEST(AspectRatioLimits, ASideOfZeroOrLessOrNotFiniteHasNoRatio) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two negative sides would divide to a normal 0.5625, so looking at the quotient alone is not
    // enough: the sign of each side matters.
    for (const auto& [width, height] : {std::pair{0, 1920}, {-1080, 1920}, {1080, -1920}, {-1080, -1920}}) {
        EXPECT_EQ(AspectRatio::GetAspectRatio(width, height), glm::vec2(0.0f, 0.0f)) << width << "x" << height;
        EXPECT_STREQ(DeviceClassName(DeviceClassFor(ScreenRatio(width, height))), "android") << width << "x" << height;
    }
    // Negative zero compares equal to zero and counts as such. Two infinities divide to NaN, and a
    // finite side over an infinite one to zero, so neither gives a usable ratio.
    for (const glm::vec2 size : {glm::vec2(inf, 1920), glm::vec2(1080, inf), glm::vec2(nan, 1920), glm::vec2(-0.0f, 1),
                                 glm::vec2(-inf, -inf)}) {
        EXPECT_EQ(AspectRatio::GetAspectRatio(size), glm::vec2(0.0f, 0.0f)) << size.x << "x" << size.y;
    }
}

// 625.644897 times 245 is about 153283, close enough to a whole number for the search to stop
// there. The second part of the ratio is that multiplier.
TEST(AspectRatioLimits, TheLongestSearchEnds) {
    // The float ratio nearest 625.6449 needs the largest multiplier of all.
    EXPECT_EQ(AspectRatio::GetAspectRatio(glm::vec2(625.644897f, 1.0f)).y, 245.0f);
}

}  // namespace

}  // namespace kestro::test
