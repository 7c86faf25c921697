#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/backends/media/video_frame_decoder.h"
#include "kestro/backends/tracking/frame_sources.h"
#include "support/test_world.h"

namespace kestro::test {

// Picture sizes whose rows the scaler does not fill in whole vectors. Run under valgrind's
// memcheck (the MemcheckFrameConversion test), a write past a buffer from inside the
// uninstrumented libraries is reported as an error, which fails the run.
namespace {

using namespace engine;
using backends::media::MediaProbeOptions;
using backends::media::VideoFrame;
using backends::media::VideoFrameDecoder;
using backends::tracking::OpenFrameSource;
using platform::FrameSource;

struct Size {
    int width, height;
};

const Size kSizes[] = {
    {540, 960},                                       // portrait phone clip
    {600, 600}, {1000, 600}, {520, 240}, {536, 320},  // 8 mod 16 wide
    {528, 96},                                        // a multiple of 16
    {33, 17},                                         // odd both ways
    {2, 2},                                           // tiny
    {1, 9},                                           // narrower than any vector
    {962, 34},                                        // landscape, 2 mod 16
};

std::string SizeName(const Size& size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// Two frames of a test pattern, H.264 in 4:2:0 as cameras and servers deliver it; odd sizes are
// coded as raw 4:2:0 in Y4M, which H.264 cannot hold.
std::filesystem::path MakeClip(const std::filesystem::path& dir, const Size& size) {
    const bool even = size.width % 2 == 0 && size.height % 2 == 0;
    const auto file = dir / (SizeName(size) + (even ? ".mp4" : ".y4m"));
    const std::string codec = even ? "-c:v libx264 -preset ultrafast -pix_fmt yuv420p" : "-pix_fmt yuv420p -strict -1";
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=" + SizeName(size) +
                                ":rate=10 -frames:v 2 " + codec + " '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return file;
}

// The frame's pixels are the pattern (not left black) up to the last byte of the last row.
void ExpectFilled(const std::uint8_t* pixels, const Size& size) {
    const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height * 4;
    int opaque = 0;
    long sum = 0;
    for (std::size_t i = 0; i < bytes; i += 4) {
        opaque += pixels[i + 3] == 255;
        sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
    }
    EXPECT_EQ(opaque, size.width * size.height);
    EXPECT_GT(sum, 0);
}

TEST(FrameConversionTest, EveryPictureSizeConvertsWithinItsBuffers) {
    kestro::test::TempDir dir;
    for (const Size& size : kSizes) {
        SCOPED_TRACE(SizeName(size));
        const auto clip = MakeClip(dir.path(), size);

        MediaProbeOptions options;
        options.packagedFolder = dir.path();
        VideoFrameDecoder decoder(clip.string(), false, options);
        const VideoFrame* frame = decoder.FrameAt(0.1, true);
        ASSERT_TRUE(frame) << decoder.error();
        EXPECT_EQ(frame->width, size.width);
        EXPECT_EQ(frame->height, size.height);
        ASSERT_EQ(frame->pixels.size(), static_cast<std::size_t>(size.width) * size.height * 4);
        ExpectFilled(frame->pixels.data(), size);

        std::string error;
        auto source = OpenFrameSource(clip.string(), &error);
        ASSERT_TRUE(source) << error;
        for (int i = 0; i < 2; ++i) {
            std::shared_ptr<Texture> picture;
            ASSERT_EQ(source->Next(&picture, &error), FrameSource::Status::Frame) << error;
            EXPECT_EQ(picture->width(), size.width);
            EXPECT_EQ(picture->height(), size.height);
            ExpectFilled(picture->pixels().data(), size);
        }
    }
}

}  // namespace

}  // namespace kestro::test
