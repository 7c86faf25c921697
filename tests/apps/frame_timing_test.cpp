/*
 * Checks how frame times become figures and text, using frames and event logs made by hand so that
 * the expected numbers are exact. One helper builds frames with a chosen module time; the tests
 * then cover the statistics, the module's share of a frame, the wording for a frame's events and
 * the printed report.
 */
#include "host/frame_timing.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kestro::test {

namespace {

using host::FrameTime;

// Makes one frame per value, numbered from 1 and spaced a thirtieth of a second apart.
std::vector<FrameTime> FramesWithModuleMs(const std::vector<double>& values) {
    std::vector<FrameTime> frames;
    for (std::size_t i = 0; i < values.size(); ++i) {
        FrameTime f;
        f.frame = static_cast<long>(i + 1);
        f.t = static_cast<double>(i + 1) / 30.0;
        f.actionsMs = 0.25;
        // Works back from the wanted figure, which is actions plus tick less render. For 5.0 the
        // tick is 5.75, and 0.25 + 5.75 - 1.0 gives 5.0 again.
        f.tickMs = values[i] - 0.25 + 1.0;
        f.renderMs = 1.0;
        frames.push_back(f);
    }
    return frames;
}

// Nearest rank picks a value that occurs and does not average. Of four values the median is the
// 2nd in order, so 1, 2, 3, 4 gives 2.0, and the p99 is the 4th. Of 200 values the p99 is the
// 198th: 1.0 with two slow frames, 30.0 with three.
TEST(FrameTiming, FiguresAreTheNearestRankMedianAndP99AndTheWorstFrame) {
    const struct {
        std::vector<double> values;
        double median, p99, worst;
        // An index from 0 into the frames, not the frame's own number.
        std::size_t worstFrame;
    } cases[] = {
        {{5.0}, 5.0, 5.0, 5.0, 0},
        {{4.0, 1.0, 3.0, 2.0}, 2.0, 4.0, 4.0, 0},
        // Two slow frames among 200 lie above the 99th percentile; a third reaches it.
        {[] {
             std::vector<double> v(200, 1.0);
             v[20] = 30.0;
             v[150] = 40.0;
             return v;
         }(),
         1.0, 1.0, 40.0, 150},
        {[] {
             std::vector<double> v(200, 1.0);
             v[20] = v[80] = 30.0;
             v[150] = 40.0;
             return v;
         }(),
         1.0, 30.0, 40.0, 150},
    };
    for (const auto& c : cases) {
        const auto figures = host::Figures(FramesWithModuleMs(c.values), host::ModuleMs);
        EXPECT_NEAR(figures.median, c.median, 1e-9);
        EXPECT_NEAR(figures.p99, c.p99, 1e-9);
        EXPECT_NEAR(figures.worst, c.worst, 1e-9);
        EXPECT_EQ(figures.worstFrame, c.worstFrame);
    }
    // No frames must give zero and not read past an empty list.
    EXPECT_EQ(host::Figures({}, host::ModuleMs).worst, 0.0);
}

TEST(FrameTiming, TheModuleFigureCountsScriptedActionsAndLeavesOutTheDrawing) {
    FrameTime f;
    f.actionsMs = 30.0;
    f.tickMs = 12.0;
    f.renderMs = 10.0;
    // The tick includes the drawing, so it is taken off: 30 + 12 - 10 = 32.
    EXPECT_DOUBLE_EQ(f.moduleMs(), 32.0);
    EXPECT_DOUBLE_EQ(host::RenderMs(f), 10.0);
}

TEST(FrameTiming, AFrameIsDescribedByTheEventsItMadeAndNoOthers) {
    host::EventLog log;
    log.Add(1.0, 29, "press", {{"control", "OpenPortalButton"}});  // an earlier frame
    log.Add(1.0, 30, "press", {{"control", "CaptureButton"}});
    log.Add(1.0, 30, "log", {{"level", "info"}, {"text", "left out"}});
    log.Add(1.0, 30, "response", {{"path", "/portal/config.json"}, {"status", 200}});
    log.Add(1.0, 30, "screen", {{"name", "ShareScreen"}, {"alpha", 1.0}});
    log.Add(1.0, 30, "screen", {{"name", "CaptureSection"}, {"alpha", 0.0}});
    log.Add(1.0, 30, "gallery", {{"album", "Augmented Reality"}});
    log.Add(1.1, 31, "share", {{"file", "x.png"}});  // a later frame
    FrameTime frame;
    // The range is half open: events 1 to 6 belong to the frame, while 0 and 7 are its neighbours.
    // The log event at index 2 lies inside but is left out of the text.
    frame.firstEvent = 1;
    frame.endEvent = 7;
    EXPECT_EQ(host::DescribeFrame(frame, log),
              "press CaptureButton; response /portal/config.json 200; screen ShareScreen shown; screen CaptureSection "
              "hidden; gallery save ended");
    frame.firstEvent = frame.endEvent = 2;
    EXPECT_EQ(host::DescribeFrame(frame, log), "nothing scripted or observed");
}

TEST(FrameTiming, ThePrintedFiguresNameTheWorstFramesTimeAndWhatHappened) {
    host::EventLog log;
    log.Add(0.1, 3, "press", {{"control", "SaveButton"}});
    auto frames = FramesWithModuleMs({1.0, 2.0, 50.0, 3.0});
    // Gives the slowest frame, the third at 3/30 = 0.10 s, the press as its single event.
    frames[2].firstEvent = 0;
    frames[2].endEvent = 1;
    std::ostringstream out;
    host::PrintFrameTiming(out, frames, log);
    const std::string text = out.str();
    EXPECT_NE(text.find("over 4 frames"), std::string::npos) << text;
    EXPECT_NE(text.find("module   median    2.000  p99   50.000  worst   50.000 at 0.10s (frame 3): press SaveButton"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("drawing  median    1.000"), std::string::npos) << text;
    EXPECT_NE(text.find("observer median    0.000"), std::string::npos) << text;
}

}  // namespace

}  // namespace kestro::test
