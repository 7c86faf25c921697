#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/storage/files.h"

namespace kestro::test {

namespace {

namespace fs = std::filesystem;

std::uint64_t BigEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int length) {
    std::uint64_t value = 0;
    for (int i = 0; i < length; ++i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// The top-level boxes of an MP4 file, in file order.
std::vector<std::string> TopLevelBoxes(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> boxes;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        std::uint64_t size = BigEndian(bytes, at, 4);
        if (size == 1 && at + 16 <= bytes.size()) size = BigEndian(bytes, at + 8, 8);
        if (size == 0) size = bytes.size() - at;
        if (size < 8) break;
        boxes.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
        at += size;
    }
    return boxes;
}

// A player that reads a clip over the network can start as soon as the index has arrived only
// when the index comes before the media data.
TEST(SampleContent, EveryClipCarriesItsIndexBeforeItsMedia) {
    int clips = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KESTRO_SOURCE_DIR) / "content")) {
        if (entry.path().extension() != ".mp4") continue;
        SCOPED_TRACE(entry.path().string());
        ++clips;
        const auto bytes = platform::ReadFileBytes(entry.path());
        ASSERT_TRUE(bytes);
        const auto boxes = TopLevelBoxes(*bytes);
        const auto index = std::find(boxes.begin(), boxes.end(), "moov");
        const auto media = std::find(boxes.begin(), boxes.end(), "mdat");
        ASSERT_NE(index, boxes.end());
        ASSERT_NE(media, boxes.end());
        EXPECT_LT(index, media) << ::testing::PrintToString(boxes);
    }
    EXPECT_GE(clips, 7) << "the portal's three clips, the marker clip, the camera clip and the two packaged clips";
}

// The full-screen pages are artwork only: their top band, where a note about the artwork once
// stood, is the plain backdrop, each row one colour.
TEST(SampleContent, TheOnboardingPagesCarryNoCaption) {
    int pages = 0;
    for (const char* folder : {"splash", "instructions"})
        for (const auto& entry :
             fs::directory_iterator(fs::path(KESTRO_SOURCE_DIR) / "content/portal/images" / folder)) {
            SCOPED_TRACE(entry.path().string());
            ++pages;
            const auto bytes = platform::ReadFileBytes(entry.path());
            ASSERT_TRUE(bytes);
            const auto page = backends::graphics::DecodeImage(*bytes);
            ASSERT_TRUE(page);
            int uneven = 0;
            for (int y = 0; y < page->height() / 10; ++y)
                for (int x = 1; x < page->width(); ++x)
                    for (int c = 0; c < 3; ++c) {
                        const auto at = [&](int column) {
                            return page->pixels()[(static_cast<std::size_t>(y) * page->width() + column) * 4 + c];
                        };
                        if (std::abs(at(x) - at(0)) > 8) ++uneven;
                    }
            EXPECT_EQ(uneven, 0);
        }
    EXPECT_EQ(pages, 14) << "seven device classes of each page";
}

}  // namespace

}  // namespace kestro::test
