/*
 * Checks that a video decoder returns the frame showing at a given time and gives a reason when
 * media cannot be opened. The fixture writes a four-frame clip into a temporary folder, one colour
 * per frame, so a pixel tells which frame came back. The same folder is set as the packaged
 * folder, which decides which local files may be opened. One decoder serves all time steps in
 * turn, so their order is part of the test.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kestro/backends/media/video_frame_decoder.h"
#include "support/test_world.h"

#include "colour_clip.h"
#include "kestro/backends/media/ffmpeg_media_probe.h"

namespace kestro::test {

namespace {

using backends::media::MediaProbeOptions;
using backends::media::VideoFrame;
using backends::media::VideoFrameDecoder;
using Colour = std::array<int, 3>;

const std::vector<Colour> kFrames = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}};

// The colour of a decoded frame's first pixel, or {-1,-1,-1} for no frame.
Colour ColourOf(const VideoFrame* frame) {
    // No colour in kFrames comes near this value, because each has a component of at least 128. A
    // black frame would, as Near accepts a difference of 3.
    if (!frame) return {-1, -1, -1};
    return {frame->pixels[0], frame->pixels[1], frame->pixels[2]};
}

// A little tolerance is needed, since the clip format stores brightness and colour difference, and
// converting back to RGB rounds.
bool Near(const Colour& a, const Colour& b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 3) return false;
    return true;
}

class VideoFrameDecoderTest : public ::testing::Test {
protected:
    // Must stay the first member: the clip's path and the options below are initialised from it,
    // in the order of declaration.
    kestro::test::TempDir dir;
    const std::string clip = kestro::test::WriteColourClip(dir.path() / "colours.y4m", kFrames).string();
    // The clip's folder stands for the packaged files.
    MediaProbeOptions options = [this] {
        MediaProbeOptions packaged;
        packaged.packagedFolder = dir.path();
        return packaged;
    }();
};

TEST_F(VideoFrameDecoderTest, ShowsTheFrameThatTheTimeFallsInGoingForwardAndBack) {
    VideoFrameDecoder decoder(clip, false, options);
    struct Step {
        double time;
        std::size_t frame;
    };
    // Each frame lasts 0.1 seconds and owns its start time: 0.1 already gives frame 1, while 0.29
    // still gives frame 2.
    const Step steps[] = {
        {0.0, 0},  {0.05, 0}, {0.1, 1}, {0.29, 2}, {0.35, 3}, {5.0, 3},  // past the end the last frame stays
        {0.12, 1},                                                       // back in time: seeks
        {0.0, 0},  {0.2, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("time " + std::to_string(step.time));
        const VideoFrame* frame = decoder.FrameAt(step.time, true);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(Near(ColourOf(frame), kFrames[step.frame]));
        EXPECT_EQ(frame->width, 16);
        EXPECT_EQ(frame->height, 16);
        // The frame carries its own start time, not the time asked for: asking for 0.29 gives 0.2.
        EXPECT_NEAR(frame->time, 0.1 * static_cast<double>(step.frame), 1e-6);
    }
    // Running past the end and seeking back do not count as errors.
    EXPECT_EQ(decoder.error(), "");
}

TEST_F(VideoFrameDecoderTest, MediaThatCannotBeOpenedGivesNoFrameAndSaysWhy) {
    struct Case {
        std::string address;
        std::string error;  // a part of the reason
    };
    // The missing file lies in the packaged folder, so it fails on opening, while the last one is
    // refused for lying outside that folder. The web address is refused for its scheme, so nothing
    // needs to listen there.
    const Case cases[] = {
        {(dir.path() / "missing.mp4").string(), "No such file"},
        {"http://127.0.0.1:9/clip.mp4", "unsupported address scheme"},
        {"file://relative/clip.mp4", "unsupported file address"},
        {"/etc/hostname", "refused local file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        VideoFrameDecoder decoder(c.address, false, options);
        EXPECT_EQ(decoder.FrameAt(0.0, true), nullptr);
        EXPECT_NE(decoder.error().find(c.error), std::string::npos) << decoder.error();
    }
}

}  // namespace

}  // namespace kestro::test
