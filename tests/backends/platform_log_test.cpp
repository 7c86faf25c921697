/*
 * Checks that engine log calls reach Android's log with the right priority and tag while a
 * PlatformLog object lives, and stop reaching it afterwards. The fixture swaps liblog's logger for
 * a function that appends each line to the fixture's own list.
 */
#include "kestro/backends/android/platform_log.h"

#include <android/log.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestro/platform/engine/log.h"

namespace kestro::test {
namespace {

struct PlatformLine {
    int priority;
    std::string tag;
    std::string text;
    bool operator==(const PlatformLine&) const = default;
};

// The hook is a plain function pointer without a context argument, so the current fixture's list
// is reached through this global.
std::vector<PlatformLine>* received = nullptr;

// A null tag is replaced first, because building a std::string from a null pointer is undefined.
void Receive(const __android_logger_data* data, const char* message) {
    received->push_back({data->priority, data->tag ? data->tag : "", message});
}

// liblog's own logger hook: every line liblog would write reaches the test instead.
class PlatformLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        received = &lines;
        __android_log_set_logger(&Receive);
    }
    // The hook is replaced before the pointer is cleared, so no later line is written through
    // null.
    void TearDown() override {
        __android_log_set_logger(&__android_log_stderr_logger);
        received = nullptr;
    }
    std::vector<PlatformLine> lines;
};

TEST_F(PlatformLogTest, EachLevelReachesThePlatformLogAtItsPriorityUnderTheTag) {
    backends::android::PlatformLog log("kestro");
    engine::Log("portal: scene started");
    engine::LogWarning("texture cache: no stored copy");
    engine::LogError("request refused: certificate");
    EXPECT_EQ(lines, (std::vector<PlatformLine>{{ANDROID_LOG_INFO, "kestro", "portal: scene started"},
                                                {ANDROID_LOG_WARN, "kestro", "texture cache: no stored copy"},
                                                {ANDROID_LOG_ERROR, "kestro", "request refused: certificate"}}));
}

TEST_F(PlatformLogTest, NothingIsSentOnceTheLogIsGone) {
    { backends::android::PlatformLog log("kestro"); }
    engine::LogError("after the log ended");
    EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace kestro::test
