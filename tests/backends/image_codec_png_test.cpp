/*
 * Builds PNG files in memory and checks what DecodeImage makes of them. Sample is the common
 * source: Row packs its values into file bytes while Expected works out the RGBA they must become,
 * so a change to it moves both sides together. MakePng gathers the rows, and WritePngFile sends
 * them through libpng, which hands the encoded bytes to Append. The remaining tests use a picture
 * that is small as a file and huge in pixels to check the side limit. They change shared settings,
 * so they clear them again or run in a child process.
 */
#include <png.h>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <new>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/engine/settings.h"

namespace kestro::test {

// PNG files of every bit depth, colour type and interlacing, written with libpng's own writer
// from known samples, must decode to the 8-bit RGBA those samples stand for.
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<int, 4>;

// The side-limit test below relies on 13 being the longer side: it expects a refusal at 12 and a
// pass at 13.
constexpr int kWidth = 13;  // odd sizes leave every Adam7 pass partly filled
constexpr int kHeight = 9;

// colorType and bitDepth must be a pair that PNG permits, or libpng raises an error and
// WritePngFile returns false.
struct PngCase {
    const char* name;
    int colorType;
    int bitDepth;
    bool transparencyKey = false;  // a tRNS chunk: a key colour, or per-entry palette alpha
};

int Channels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;  // a palette index
    }
}

// The stored sample of channel c at x, y: any value the bit depth can hold.
int Sample(int x, int y, int c, int bitDepth) {
    // With x up to 12, y up to 8 and c up to 3, v peaks at 84 + 88 + 15 = 187, so the 16-bit value
    // peaks at 187 * 257 + 100 = 48159. A grid big enough to reach v = 255 would pass 65535. At x
    // = 2, y = 0, v is 14 and the 16-bit sample 3498: its high byte is 13, but rounding gives 14,
    // so a decoder that just drops the low byte fails.
    const int max = (1 << bitDepth) - 1;
    const int v = (x * 7 + y * 11 + c * 5) % 256;
    if (bitDepth < 8) return v % (max + 1);
    if (bitDepth == 8) return v;
    // Off the exact multiples of 257, so the 16-to-8 scaling has to round.
    return v * 257 + (v % 2 ? 100 : -100 * (v > 0));
}

// The remainder binds before the subtraction, so each channel stays within 0 to 255: index 3 gives
// 111, 216, 17.
Rgba PaletteColour(int index) { return {index * 37 % 256, 255 - index * 13 % 256, index * 91 % 256, 255}; }
// Mixes fully transparent entries with partly transparent ones: 0 gives 0, 1 gives 121, 2 gives
// 122.
int PaletteAlpha(int index) { return index % 3 == 0 ? 0 : 120 + index % 100; }

// The sample that the tRNS key names (gray, or each RGB channel): the value at pixel (2, 1).
int KeySample(int c, int bitDepth) { return Sample(2, 1, c, bitDepth); }

// Below 16 bits the division is exact, since 1, 3, 15 and 255 all divide 255: a 2-bit sample of 1
// becomes 85. At 16 bits, adding 128 before dividing by 257 rounds to the nearest value.
int To8(int sample, int bitDepth) {
    if (bitDepth == 16) return (sample + 128) / 257;
    return sample * 255 / ((1 << bitDepth) - 1);
}

// Takes no interlacing argument, because both layouts of a case must decode to the same pixels.
// Transparent pixels keep their colour: with a key, pixel (2, 1) of 8-bit RGB must come out as 25,
// 30, 35, 0.
Rgba Expected(const PngCase& k, int x, int y) {
    const int d = k.bitDepth;
    switch (k.colorType) {
        case PNG_COLOR_TYPE_PALETTE: {
            const int index = Sample(x, y, 0, d);
            Rgba colour = PaletteColour(index);
            if (k.transparencyKey) colour[3] = PaletteAlpha(index);
            return colour;
        }
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA: {
            const int gray = To8(Sample(x, y, 0, d), d);
            int alpha = k.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? To8(Sample(x, y, 1, d), d) : 255;
            // The key is compared at the stored depth, before scaling, because distinct 16-bit
            // samples can share one 8-bit value. In 2-bit gray the key is 25 % 4 = 1, so many
            // pixels match it.
            if (k.transparencyKey && Sample(x, y, 0, d) == KeySample(0, d)) alpha = 0;
            return {gray, gray, gray, alpha};
        }
        default: {
            Rgba colour{To8(Sample(x, y, 0, d), d), To8(Sample(x, y, 1, d), d), To8(Sample(x, y, 2, d), d), 255};
            if (k.colorType == PNG_COLOR_TYPE_RGB_ALPHA) colour[3] = To8(Sample(x, y, 3, d), d);
            // A pixel is transparent only if all three channels equal the key.
            bool isKey = k.transparencyKey;
            for (int c = 0; c < 3; ++c) isKey = isKey && Sample(x, y, c, d) == KeySample(c, d);
            if (isKey) colour[3] = 0;
            return colour;
        }
    }
}

// One row in the file's layout: samples packed most significant bits first, 16-bit big-endian.
std::vector<png_byte> Row(const PngCase& k, int y) {
    const int channels = Channels(k.colorType);
    const std::size_t bits = static_cast<std::size_t>(kWidth * channels * k.bitDepth);
    // Rounds up to whole bytes: 13 one-bit samples take 2 bytes. The zero fill matters because the
    // packing below ORs bits in.
    std::vector<png_byte> row((bits + 7) / 8, 0);
    std::size_t bit = 0;
    for (int x = 0; x < kWidth; ++x) {
        for (int c = 0; c < channels; ++c) {
            const int sample = Sample(x, y, c, k.bitDepth);
            if (k.bitDepth == 16) {
                row[bit / 8] = static_cast<png_byte>(sample >> 8);
                row[bit / 8 + 1] = static_cast<png_byte>(sample & 0xff);
            } else if (k.bitDepth == 8) {
                row[bit / 8] = static_cast<png_byte>(sample);
            } else {
                // Depths 1, 2 and 4 divide 8, so a sample never straddles two bytes. At depth 2
                // the second sample starts at bit 2 and shifts left by 8 - 2 - 2 = 4.
                row[bit / 8] |= static_cast<png_byte>(sample << (8 - k.bitDepth - bit % 8));
            }
            bit += static_cast<std::size_t>(k.bitDepth);
        }
    }
    return row;
}

// The io pointer is the Bytes given to png_set_write_fn, which must outlive the writing.
void Append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Only plain data in this frame: libpng leaves it by longjmp on error.
bool WritePngFile(const PngCase& k, bool interlaced, png_bytepp rows, Bytes* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Later libpng errors land here, so this has to stand before the calls that can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, Append, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, k.bitDepth, k.colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    png_byte alphas[256];
    if (k.colorType == PNG_COLOR_TYPE_PALETTE) {
        const int entries = 1 << k.bitDepth;
        for (int i = 0; i < entries; ++i) {
            const Rgba c = PaletteColour(i);
            palette[i] = {static_cast<png_byte>(c[0]), static_cast<png_byte>(c[1]), static_cast<png_byte>(c[2])};
            alphas[i] = static_cast<png_byte>(PaletteAlpha(i));
        }
        png_set_PLTE(png, info, palette, entries);
        if (k.transparencyKey) png_set_tRNS(png, info, alphas, entries, nullptr);
    } else if (k.transparencyKey) {
        // Fills both the gray and the RGB fields; libpng writes the ones that fit the colour type.
        png_color_16 key{};
        key.gray = static_cast<png_uint_16>(KeySample(0, k.bitDepth));
        key.red = static_cast<png_uint_16>(KeySample(0, k.bitDepth));
        key.green = static_cast<png_uint_16>(KeySample(1, k.bitDepth));
        key.blue = static_cast<png_uint_16>(KeySample(2, k.bitDepth));
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    // The header, palette and transparency must be set by now, since this call writes their
    // chunks.
    png_write_info(png, info);
    if (interlaced) png_set_interlace_handling(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The vectors live in this frame, not in WritePngFile, so a longjmp there cannot skip their
// destructors. The pointers borrow from rows, which must stay alive until the write returns.
Bytes MakePng(const PngCase& k, bool interlaced) {
    std::vector<std::vector<png_byte>> rows;
    std::vector<png_bytep> pointers;
    for (int y = 0; y < kHeight; ++y) rows.push_back(Row(k, y));
    for (auto& row : rows) pointers.push_back(row.data());
    Bytes out;
    EXPECT_TRUE(WritePngFile(k, interlaced, pointers.data(), &out)) << k.name;
    return out;
}

TEST(ImageCodecPng, EveryBitDepthColourTypeAndInterlacingDecodesToItsStoredValues) {
    const PngCase cases[] = {
        {"gray 1", PNG_COLOR_TYPE_GRAY, 1},
        {"gray 2", PNG_COLOR_TYPE_GRAY, 2},
        {"gray 4", PNG_COLOR_TYPE_GRAY, 4},
        {"gray 8", PNG_COLOR_TYPE_GRAY, 8},
        {"gray 16", PNG_COLOR_TYPE_GRAY, 16},
        {"gray 2 with a key", PNG_COLOR_TYPE_GRAY, 2, true},
        {"gray 8 with a key", PNG_COLOR_TYPE_GRAY, 8, true},
        {"gray 16 with a key", PNG_COLOR_TYPE_GRAY, 16, true},
        {"gray+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"gray+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"rgb 8", PNG_COLOR_TYPE_RGB, 8},
        {"rgb 16", PNG_COLOR_TYPE_RGB, 16},
        {"rgb 8 with a key", PNG_COLOR_TYPE_RGB, 8, true},
        {"rgb 16 with a key", PNG_COLOR_TYPE_RGB, 16, true},
        {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1},
        {"palette 2", PNG_COLOR_TYPE_PALETTE, 2},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4},
        {"palette 8", PNG_COLOR_TYPE_PALETTE, 8},
        {"palette 4 with alphas", PNG_COLOR_TYPE_PALETTE, 4, true},
        {"palette 8 with alphas", PNG_COLOR_TYPE_PALETTE, 8, true},
    };
    for (const PngCase& k : cases) {
        for (const bool interlaced : {false, true}) {
            const std::string name = std::string(k.name) + (interlaced ? ", interlaced" : "");
            const Bytes file = MakePng(k, interlaced);
            std::string error;
            const auto texture = backends::graphics::DecodeImage(file, &error);
            ASSERT_NE(texture, nullptr) << name << ": " << error;
            // The size is asserted before the pixel loop so that its indexing stays within the
            // decoded picture.
            ASSERT_EQ(texture->width(), kWidth) << name;
            ASSERT_EQ(texture->height(), kHeight) << name;
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const Rgba want = Expected(k, x, y);
                    const std::uint8_t* got = &texture->pixels()[static_cast<std::size_t>((y * kWidth + x) * 4)];
                    const Rgba have{got[0], got[1], got[2], got[3]};
                    // Counts mismatches only, and reports the first three of each file to keep a
                    // broken decoder from flooding the log.
                    if (have != want && wrong++ < 3) {
                        ADD_FAILURE() << name << " at " << x << "," << y << ": got " << have[0] << " " << have[1] << " "
                                      << have[2] << " " << have[3] << ", want " << want[0] << " " << want[1] << " "
                                      << want[2] << " " << want[3];
                    }
                }
            }
        }
    }
}

// 12000x12000 one-bit gray: a few kilobytes of file, 576 MB once decoded to RGBA.
Bytes ImageBomb() {
    // All 12000 row pointers share one zeroed row of 1500 bytes, so building the picture needs
    // little memory.
    std::vector<png_byte> row((12000 + 7) / 8, 0);
    std::vector<png_bytep> rows(12000, row.data());
    Bytes bomb;
    {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &bomb, Append, nullptr);
        png_set_IHDR(png, info, 12000, 12000, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // Must come before the image data is written; the test needs 18 million zero bytes to
        // shrink below 100,000.
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
    }
    return bomb;
}

// A picture of a few kilobytes that declares a huge size: refused from its header.
TEST(ImageCodecPng, APictureDeclaringMoreThanTheSideLimitIsRefusedFromItsHeader) {
    // Drops earlier overrides so that the 4096 in the expected message applies.
    engine::Settings::Current().Clear();
    const Bytes bomb = ImageBomb();
    ASSERT_LT(bomb.size(), 100'000u);
    std::string error;
    EXPECT_EQ(backends::graphics::DecodeImage(bomb, &error), nullptr);
    EXPECT_EQ(error,
              "the picture declares 12000x12000 pixels, more than the 4096x4096 that the setting "
              "image_max_side allows; it is not decoded");

    // The limit is a setting, and an exact fit passes.
    const Bytes small = MakePng({"rgb 8", PNG_COLOR_TYPE_RGB, 8}, false);
    engine::Settings::Current().Set(engine::setting::kImageMaxSide, "12");
    EXPECT_EQ(backends::graphics::DecodeImage(small, &error), nullptr);
    engine::Settings::Current().Set(engine::setting::kImageMaxSide, "13");
    EXPECT_NE(backends::graphics::DecodeImage(small, &error), nullptr) << error;
    // Without this, the limit of 13 would carry over to later tests in the same process.
    engine::Settings::Current().Clear();
}

// Under an address-space limit far below what the bomb would decode to, the refusal is clean:
// nothing was allocated for its pixels. Without the side limit the same decode runs out of memory.
#if !defined(__SANITIZE_ADDRESS__)
long AddressSpaceBytes() {
    // The kernel reports this line in kB, as in "VmSize:   204800 kB". The label is 7 characters
    // long, stol skips the padding after it, and 204800 * 1024 gives 209715200 bytes. Returns 0 if
    // the line is not found.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7)) * 1024;
    return 0;
}

TEST(ImageCodecPngDeathTest, TheBombIsRefusedBeforeItsPixelsAreAllocated) {
    // The threadsafe style starts the test binary afresh for each EXPECT_EXIT, so the child builds
    // its own bomb, and its settings and memory cap never reach the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Bytes bomb = ImageBomb();
    // Ends the child with 0 for a refusal that has a message, 1 for a decoded picture or a silent
    // refusal, and 2 for running out of memory.
    const auto decodeUnderLimit = [&](const char* maxSide) {
        engine::Settings::Current().Set(engine::setting::kImageMaxSide, maxSide);
        // Leaves 256 MB above what is already mapped, less than half of the 576 MB the pixels
        // need. Address sanitizer reserves vast address ranges of its own, which is why the guard
        // above leaves this test out.
        const long limit = AddressSpaceBytes() + 256l * 1024 * 1024;
        const rlimit cap{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        setrlimit(RLIMIT_AS, &cap);
        std::string error;
        try {
            const bool refused = backends::graphics::DecodeImage(bomb, &error) == nullptr && !error.empty();
            std::_Exit(refused ? 0 : 1);
        } catch (const std::bad_alloc&) {
            std::_Exit(2);
        }
    };
    EXPECT_EXIT(decodeUnderLimit("4096"), ::testing::ExitedWithCode(0), "");
    // The control for the check above: 65535 lets 12000 through, and exit code 2 proves that the
    // cap really is too small for the pixels.
    EXPECT_EXIT(decodeUnderLimit("65535"), ::testing::ExitedWithCode(2), "") << "without the limit it runs out";
}
#endif

}  // namespace

}  // namespace kestro::test
