/*
 * Checks how GetVector3FromString turns text into three numbers. Readable texts must give the
 * exact value and log nothing; the rejected ones must give no value and log a single error that
 * quotes the text.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "kestro/platform/engine/log.h"
#include "kestro/portal/document/ombrix_utility.h"

namespace kestro::test {

namespace {

struct Readable {
    const char* text;
    glm::vec3 expected;
};

class VectorTextReads : public testing::TestWithParam<Readable> {};

TEST_P(VectorTextReads, GivesThreeNumbers) {
    engine::LogCapture log;
    const auto value = OmbrixUtility::GetVector3FromString(GetParam().text);
    ASSERT_TRUE(value.has_value());
    // Exact comparison: "1e-1" has to come out as the same float as 0.1f.
    EXPECT_EQ(*value, GetParam().expected);
    EXPECT_TRUE(log.Lines().empty());
}

// Spaces around a number are accepted, and whatever follows a third comma is ignored: "1,2,3,not
// read" gives 1, 2, 3.
INSTANTIATE_TEST_SUITE_P(
    Texts, VectorTextReads,
    testing::Values(Readable{"0.5,0.5,0.5", {0.5f, 0.5f, 0.5f}}, Readable{"1.5, 2 ,3", {1.5f, 2.0f, 3.0f}},
                    Readable{"1,2,3,4", {1.0f, 2.0f, 3.0f}}, Readable{"1,2,3,not read", {1.0f, 2.0f, 3.0f}},
                    Readable{"-0.5,1e-1,0", {-0.5f, 0.1f, 0.0f}}, Readable{"+2,.25,-1E2", {2.0f, 0.25f, -100.0f}},
                    Readable{"0,180,0", {0.0f, 180.0f, 0.0f}}));

class VectorTextRejects : public testing::TestWithParam<std::string> {};

TEST_P(VectorTextRejects, LogsTheTextAndGivesNoValue) {
    engine::LogCapture log;
    EXPECT_FALSE(OmbrixUtility::GetVector3FromString(GetParam()).has_value());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
    EXPECT_NE(log.Lines()[0].text.find("\"" + GetParam() + "\""), std::string::npos) << log.Lines()[0].text;
}

// Without that third comma, trailing characters spoil the number, as in "1,2,3x". 1e99 is well
// formed but beyond a float's range of about 3.4e38.
INSTANTIATE_TEST_SUITE_P(Texts, VectorTextRejects,
                         testing::Values("1,2", "", "1;2;3", "1,,3", "1,2,x", "1,2,3x", "1.5.1,2,3", "inf,0,0",
                                         "nan,0,0", "0x10,0,0", "1,2, ", "1e,2,3", "1,2,1e99"));

}  // namespace

}  // namespace kestro::test
