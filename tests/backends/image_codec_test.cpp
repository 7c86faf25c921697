/*
 * Exercises the PNG and JPEG codec from end to end: encoding, decoding, reading sizes, sniffing
 * formats, and saving and loading files. Most tests start from MakePicture, encode it, sometimes
 * damage the bytes, and decode the result. PNG results must match exactly, while JPEG results pass
 * through MaxColourDifference with a tolerance. Failure tests generally demand a non-empty error
 * as well as a null or false result, because callers have only that text to explain what went
 * wrong.
 */
#include "kestro/backends/graphics/png_jpeg_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kestro/platform/storage/files.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using engine::Texture;
using engine::TextureFormat;
using platform::ImageFormat;
using Bytes = std::vector<std::uint8_t>;

// Smooth colour ramps (JPEG-friendly) with a varying alpha; no two neighbours alike.
Texture MakePicture(int width, int height, TextureFormat format = TextureFormat::RGBA32) {
    // The max(..., 1) terms avoid a division by zero when a side is 1. Red and green run from 0 at
    // the first column or row to 255 at the last: at width 37, x = 18 gives 18 * 255 / 36 = 127.
    // Blue stays within a byte as long as x - y is at most 255.
    Texture picture(width, height, format);
    const int channels = picture.channels();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &picture.pixels()[static_cast<std::size_t>((y * width + x) * channels)];
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(width - 1, 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(height - 1, 1));
            p[2] = static_cast<std::uint8_t>(128 + (x - y) / 2);
            if (channels == 4) p[3] = static_cast<std::uint8_t>(255 - (x + y) % 256);
        }
    }
    return picture;
}

// Largest per-channel difference over the colour channels, the picture given as RGBA.
int MaxColourDifference(const Texture& original, const Texture& decoded) {
    // The two pictures are stepped separately, by 3 or 4 bytes in the original and by 4 in the
    // decoded one. The original's size drives the loop, so callers must pass pictures of equal
    // size. Alpha is left out because JPEG has none.
    int worst = 0;
    const int channels = original.channels();
    for (int i = 0; i < original.width() * original.height(); ++i) {
        for (int c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(original.pixels()[i * channels + c] - decoded.pixels()[i * 4 + c]));
        }
    }
    return worst;
}

TEST(ImageCodec, PngRoundTripIsExactForEveryLevel) {
    const Texture picture = MakePicture(37, 21);
    // Level 0 stores without compression and 9 compresses hardest; the level may change the file
    // size but not a pixel.
    for (int level : {0, 1, 6, 9}) {
        const Bytes png = backends::graphics::EncodePng(picture, level);
        ASSERT_EQ(platform::DetectImageFormat(png), ImageFormat::Png);
        std::string error;
        const auto decoded = backends::graphics::DecodeImage(png, &error);
        ASSERT_NE(decoded, nullptr) << error;
        EXPECT_EQ(decoded->width(), 37);
        EXPECT_EQ(decoded->height(), 21);
        EXPECT_EQ(decoded->format(), TextureFormat::RGBA32);
        // Compares whole buffers, so this covers alpha too, which MaxColourDifference does not
        // look at.
        EXPECT_EQ(decoded->pixels(), picture.pixels()) << "level " << level;
    }
}

TEST(ImageCodec, Rgb24PicturesEncodeAndDecodeOpaque) {
    // The source has 3 bytes per pixel, yet the decoded pictures have 4, and the missing alpha
    // must be filled with 255.
    const Texture picture = MakePicture(19, 11, TextureFormat::RGB24);
    const auto png = backends::graphics::DecodeImage(backends::graphics::EncodePng(picture));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(MaxColourDifference(picture, *png), 0);
    const auto jpeg = backends::graphics::DecodeImage(backends::graphics::EncodeJpeg(picture, 95));
    ASSERT_NE(jpeg, nullptr);
    EXPECT_LE(MaxColourDifference(picture, *jpeg), 24);
    for (const auto& decoded : {png, jpeg}) {
        for (int i = 0; i < 19 * 11; ++i) ASSERT_EQ(decoded->pixels()[i * 4 + 3], 255);
    }
}

TEST(ImageCodec, JpegRoundTripKeepsTheTopRowsOnTopWithinTolerance) {
    const Texture picture = MakePicture(64, 48);
    const Bytes jpeg = backends::graphics::EncodeJpeg(picture, 90);
    ASSERT_EQ(platform::DetectImageFormat(jpeg), ImageFormat::Jpeg);
    std::string error;
    const auto decoded = backends::graphics::DecodeImage(jpeg, &error);
    ASSERT_NE(decoded, nullptr) << error;
    ASSERT_EQ(decoded->width(), 64);
    ASSERT_EQ(decoded->height(), 48);
    EXPECT_LE(MaxColourDifference(picture, *decoded), 24);
    // Byte 1 is the green of the top-left pixel, 0 in the source; the next line reads the first
    // pixel of row 47, 255 in the source. An upside-down decode would swap them, and the slack of
    // about 16 allows for JPEG loss.
    EXPECT_LT(decoded->pixels()[1], 16);  // green ramps up from the top row
    EXPECT_GT(decoded->pixels()[(47 * 64) * 4 + 1], 240);
}

TEST(ImageCodec, TruncatedPicturesAreRejectedNotHalfDecoded) {
    const Texture picture = MakePicture(96, 64);
    const Bytes png = backends::graphics::EncodePng(picture);
    const Bytes jpeg = backends::graphics::EncodeJpeg(picture);
    // The cut points follow the formats. A PNG signature and IHDR take 8 + 25 = 33 bytes, so 40
    // stops inside the next chunk. IEND is 12 bytes, an empty chunk with length, type and
    // checksum, and EOI is 2. Cutting just those leaves all the pixel data in place, and the file
    // must still be refused. The entries refer to png and jpeg, which must outlive the table.
    const struct {
        const char* name;
        const Bytes& whole;
        std::size_t keep;
    } cases[] = {
        {"png header only", png, 40},
        {"png half", png, png.size() / 2},
        {"png without IEND", png, png.size() - 12},
        {"png last byte missing", png, png.size() - 1},
        {"jpeg header only", jpeg, 200},
        {"jpeg half", jpeg, jpeg.size() / 2},
        {"jpeg 90%", jpeg, jpeg.size() * 9 / 10},
        {"jpeg without EOI", jpeg, jpeg.size() - 2},
    };
    for (const auto& c : cases) {
        const Bytes cut(c.whole.begin(), c.whole.begin() + static_cast<std::ptrdiff_t>(c.keep));
        std::string error;
        EXPECT_EQ(backends::graphics::DecodeImage(cut, &error), nullptr) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(ImageCodec, JpegWithStrayBytesBeforeItsEndStillDecodes) {
    // Some encoders leave padding after the scan; the decoder warns but every pixel is there.
    const Texture picture = MakePicture(32, 32);
    Bytes jpeg = backends::graphics::EncodeJpeg(picture);
    // Goes in just before the two-byte EOI marker. Markers start with 0xff, so 0x55 cannot be
    // taken for one. A decoder that refused a picture for every warning would fail here.
    jpeg.insert(jpeg.end() - 2, 64, 0x55);
    std::string error;
    const auto decoded = backends::graphics::DecodeImage(jpeg, &error);
    ASSERT_NE(decoded, nullptr) << error;
    EXPECT_LE(MaxColourDifference(picture, *decoded), 24);
}

TEST(ImageCodec, GarbageAndForgedHeadersAreRejected) {
    const Bytes jpeg = backends::graphics::EncodeJpeg(MakePicture(16, 16));
    Bytes forgedSize = jpeg;
    // Claim 65500x65500 in the frame header; decoding must refuse rather than allocate 17 GB.
    for (std::size_t i = 0; i + 8 < forgedSize.size(); ++i) {
        // ff c0 opens the baseline frame header. Two length bytes and one precision byte follow,
        // then the height at i + 5 and the width at i + 7, high byte first: 0xffdc is 65500. If
        // the marker were not found, the picture would stay valid, decode, and fail its case
        // below.
        if (forgedSize[i] == 0xff && forgedSize[i + 1] == 0xc0) {
            forgedSize[i + 5] = forgedSize[i + 7] = 0xff;
            forgedSize[i + 6] = forgedSize[i + 8] = 0xdc;
            break;
        }
    }
    // Both start with a genuine signature, so they get past format detection and the failure has
    // to come from the decoding itself.
    Bytes pngGarbage = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes jpegGarbage = {0xff, 0xd8, 0xff};
    // The cast keeps the low byte, which gives the same scrambled bytes on every run: i = 7 yields
    // 259 - 256 = 3 for the PNG.
    for (int i = 0; i < 300; ++i) {
        pngGarbage.push_back(static_cast<std::uint8_t>(i * 37));
        jpegGarbage.push_back(static_cast<std::uint8_t>(i * 53));
    }
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
        {"png signature then garbage", pngGarbage},
        {"jpeg marker then garbage", jpegGarbage},
        {"jpeg with a forged size", forgedSize},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(backends::graphics::DecodeImage(c.bytes, &error), nullptr) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

// Enough of a file to hold its header but too little to decode: the size still reads.
TEST(ImageCodec, TheSizeIsReadFromTheHeaderWithoutDecoding) {
    const Texture picture = MakePicture(96, 64);
    const Bytes png = backends::graphics::EncodePng(picture);
    const Bytes jpeg = backends::graphics::EncodeJpeg(picture);
    const Bytes pngHalf(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    const Bytes jpegHalf(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
    for (const Bytes* half : {&pngHalf, &jpegHalf}) {
        // Shows first that the half file cannot be decoded, so the size read next must come from
        // the header alone.
        ASSERT_EQ(backends::graphics::DecodeImage(*half), nullptr);
        std::string error;
        const auto size = backends::graphics::ReadImageSize(*half, &error);
        ASSERT_TRUE(size.has_value()) << error;
        EXPECT_EQ(size->width, 96);
        EXPECT_EQ(size->height, 64);
    }
    const struct {
        const char* name;
        Bytes bytes;
        // The expected start of the message. The "PNG: " and "JPEG: " prefixes show that the bytes
        // were recognised and then failed in that format's reader.
        const char* says;
    } unreadable[] = {
        {"text", {'h', 'e', 'l', 'l', 'o'}, "not a PNG or JPEG picture"},
        {"png signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, "PNG: "},
        {"jpeg marker only", {0xff, 0xd8, 0xff}, "JPEG: "},
    };
    for (const auto& c : unreadable) {
        std::string error;
        EXPECT_FALSE(backends::graphics::ReadImageSize(c.bytes, &error).has_value()) << c.name;
        EXPECT_TRUE(error.starts_with(c.says)) << c.name << ": " << error;
    }
}

TEST(ImageCodec, TheSideLimitHoldsForEachSideAndAllowsAnExactFit) {
    // Each side is checked on its own: 33x8 fails under 32 although its area is far below 32x32. A
    // limit of 0 acts like 1, so 1x1 passes and 2x1 does not.
    const struct {
        platform::ImageSize size;
        int maxSide;
        bool within;
    } cases[] = {
        {{32, 32}, 32, true}, {{33, 8}, 32, false}, {{8, 33}, 32, false}, {{1, 1}, 0, true}, {{2, 1}, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::WithinSideLimit(c.size, c.maxSide), c.within)
            << c.size.width << "x" << c.size.height << " under " << c.maxSide;
}

TEST(ImageCodec, FormatIsSniffedFromTheLeadingBytes) {
    // PNG needs its full eight-byte signature: seven bytes, or one changed byte, give Unknown.
    // JPEG needs three bytes, so ff d8 alone is not enough. Empty input is Unknown as well.
    const struct {
        Bytes bytes;
        ImageFormat expected;
    } cases[] = {
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, ImageFormat::Png},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a}, ImageFormat::Unknown},
        {{0x89, 'P', 'N', 'G', '\n', '\n', 0x1a, '\n'}, ImageFormat::Unknown},
        {{0xff, 0xd8, 0xff, 0xe0}, ImageFormat::Jpeg},
        {{0xff, 0xd8}, ImageFormat::Unknown},
        {{'G', 'I', 'F', '8', '9', 'a'}, ImageFormat::Unknown},
        {{}, ImageFormat::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::DetectImageFormat(c.bytes), c.expected);
}

TEST(ImageCodec, SaveImageFileEncodesByExtension) {
    kestro::test::TempDir dir;
    const Texture picture = MakePicture(8, 6);
    // Letter case in the extension must not matter. The last entry lies in folders that nothing
    // here creates, so SaveImageFile has to make them, including one whose name holds a colon.
    const struct {
        const char* name;
        ImageFormat expected;
    } saved[] = {
        {"a.png", ImageFormat::Png},   {"b.PNG", ImageFormat::Png},
        {"c.jpg", ImageFormat::Jpeg},  {"d.JPEG", ImageFormat::Jpeg},
        {"e.jpeg", ImageFormat::Jpeg}, {"headshots/https:/host/img/f.png", ImageFormat::Png},
    };
    for (const auto& c : saved) {
        const auto file = dir.path() / c.name;
        std::string error;
        ASSERT_TRUE(backends::graphics::SaveImageFile(file, picture, &error)) << c.name << ": " << error;
        // Looks at the written bytes rather than the name, so a JPEG saved under a PNG name would
        // be caught.
        EXPECT_EQ(platform::DetectImageFormat(platform::ReadFileBytes(file).value()), c.expected) << c.name;
        const auto loaded = backends::graphics::LoadImageFile(file, &error);
        ASSERT_NE(loaded, nullptr) << c.name << ": " << error;
        EXPECT_EQ(loaded->width(), 8);
        EXPECT_EQ(loaded->height(), 6);
    }
    // Only the PNG is compared pixel by pixel, as JPEG loses detail.
    EXPECT_EQ(backends::graphics::LoadImageFile(dir.path() / "a.png")->pixels(), picture.pixels());

    // Only the final extension counts, so i.png.txt is refused, and so are a missing extension and
    // a near miss such as jpg_. A refusal must leave no file behind.
    for (const char* name : {"g.webp", "h", "i.png.txt", "j.jpg_"}) {
        std::string error;
        EXPECT_FALSE(backends::graphics::SaveImageFile(dir.path() / name, picture, &error)) << name;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(platform::FileExists(dir.path() / name)) << name;
    }
}

TEST(ImageCodec, LoadImageFileFailsOnMissingOrUndecodableFiles) {
    kestro::test::TempDir dir;
    ASSERT_TRUE(platform::WriteTextFileAtomic(dir.path() / "fake.png", "not a picture"));
    // One file cannot be read and the other cannot be decoded; in both cases the error must
    // contain the file name.
    for (const char* name : {"missing.png", "fake.png"}) {
        std::string error;
        EXPECT_EQ(backends::graphics::LoadImageFile(dir.path() / name, &error), nullptr);
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

TEST(ImageCodec, EmptyTexturesDoNotEncode) {
    // The encoders report failure by returning no bytes. One zero side is enough, as with 0x5, and
    // SaveImageFile must report it as an error.
    EXPECT_TRUE(backends::graphics::EncodePng(Texture()).empty());
    EXPECT_TRUE(backends::graphics::EncodeJpeg(Texture(0, 5)).empty());
    kestro::test::TempDir dir;
    std::string error;
    EXPECT_FALSE(backends::graphics::SaveImageFile(dir.path() / "x.png", Texture(), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace

}  // namespace kestro::test
