/*
 * Decodes PNG and JPEG bytes into RGBA textures and encodes textures back, using libpng and
 * libjpeg-turbo. The leading bytes choose the library. Decoding reads the header, checks the
 * declared size against the side limit, and only then allocates the texture and fills its pixels
 * in place. Read failures come back as an empty result plus text in an optional error string,
 * while encode failures are logged and give an empty vector. The libpng helpers report errors by
 * longjmp, so each step that can fail sets its own jump target. The free functions at the end
 * forward to one shared codec.
 */
#include "kestro/backends/graphics/png_jpeg_codec.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <iterator>
#include <string_view>

#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/settings.h"

namespace kestro::backends::graphics {

using engine::Texture;
using platform::ImageSize;

namespace {

constexpr std::uint64_t kDefaultMaxSide = 4096;
// Text chunks and colour profiles are the only chunks libpng buffers whole; a few megabytes
// covers any real one.
constexpr png_alloc_size_t kMaxPngChunkBytes = 8 * 1024 * 1024;

constexpr std::size_t kPngSignatureBytes = 8;

// Callers may pass null when they do not want the reason.
void SetError(std::string* error, const std::string& message) {
    if (error) *error = message;
}

constexpr const char* kNotAPicture = "not a PNG or JPEG picture";

// Used for the message only: a maxSide of 0 or below is printed as 1.
int SideLimit(int maxSide) { return std::max(maxSide, 1); }

// Runs between reading the header and allocating the texture, because a tiny file can declare a
// huge picture. Zero and negative sides are refused first, with their own message.
bool SizeAllowed(ImageSize size, int maxSide, std::string* error) {
    const std::string declared = std::to_string(size.width) + "x" + std::to_string(size.height);
    if (size.width <= 0 || size.height <= 0) {
        SetError(error, "the picture declares a size of " + declared);
        return false;
    }
    if (!platform::WithinSideLimit(size, maxSide)) {
        const std::string limit = std::to_string(SideLimit(maxSide));
        SetError(error, "the picture declares " + declared + " pixels, more than the " + limit + "x" + limit +
                            " that the setting " + engine::setting::kImageMaxSide + " allows; it is not decoded");
        return false;
    }
    return true;
}

// Each byte is widened to 32 unsigned bits before the shift, since a first byte of 0x80 or more
// shifted by 24 would not fit a signed int. The bytes 0, 0, 1, 2 give 258.
std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// libpng stops reading after the last row, so a file cut off after its pixel data would pass;
// walking the chunks to IEND tells a whole file from a cut one.
bool PngReachesEnd(std::span<const std::uint8_t> bytes) {
    std::size_t offset = kPngSignatureBytes;
    // A chunk takes 12 bytes besides its data: 4 for the length, 4 for the type and 4 for the
    // checksum. An IHDR chunk at offset 8 with 13 data bytes leads to offset 33.
    while (bytes.size() - offset >= 12) {
        const std::uint64_t length = ReadBigEndian32(&bytes[offset]);
        if (std::memcmp(&bytes[offset + 4], "IEND", 4) == 0) return true;
        // Comparing the length with what is left before adding it keeps offset within the file, so
        // the unsigned subtraction in the loop condition cannot wrap on the next round.
        if (length > bytes.size() - offset - 12) return false;
        offset += 12 + static_cast<std::size_t>(length);
    }
    return false;
}

// Shared by the two libpng callbacks: PngReadBytes advances offset, and PngReadError leaves its
// message in error. It has to outlive the PngReader that holds its address, so callers declare it
// first.
struct PngReadState {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
    std::string error;
};

void PngReadBytes(png_structp png, png_bytep out, png_size_t size) {
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    // offset never passes the end, so the subtraction cannot wrap. png_error does not return,
    // which means the copy below runs only when enough bytes remain.
    if (size > state->bytes.size() - state->offset) png_error(png, "the file ends early");
    std::memcpy(out, state->bytes.data() + state->offset, size);
    state->offset += size;
}

void PngReadError(png_structp png, png_const_charp message) {
    // The text is copied before the jump because the caller reads it from the state afterwards.
    // libpng requires that an error handler does not return.
    static_cast<PngReadState*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void PngIgnoreWarning(png_structp, png_const_charp) {}

// Reads the header and sets up the conversion of every bit depth, colour type and interlacing
// to 8-bit RGBA rows: palettes and low bit depths expanded, transparency keys to alpha, 16-bit
// samples scaled (no gamma is applied: stored values come out as stored). Only plain data
// lives in this frame and in ReadPngRows: libpng leaves them by longjmp on error.
bool ReadPngHeader(png_structp png, png_infop info, PngReadState& state, png_uint_32* width, png_uint_32* height) {
    // A jump target is valid only while the function that set it is still running. Each of the
    // three read steps therefore sets its own before calling libpng, and a jump lands here as a
    // false return.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &state, PngReadBytes);
    // Has to be set before png_read_info, which already reads the chunks that precede the pixel
    // data.
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    return true;
}

// Chooses the conversions from the header, so it must follow ReadPngHeader and precede
// ReadPngRows. The goal is four 8-bit channels per pixel, whatever the file stores.
bool SetUpPngRows(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    const png_byte colorType = png_get_color_type(png, info);
    png_set_expand(png);
    if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
    // A palette picture has the colour bit set and is already expanded to RGB, so only grey
    // pictures, with or without alpha, need this step.
    if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    // An opaque alpha is added only when the file has neither an alpha channel nor a tRNS chunk.
    // With tRNS, png_set_expand already produces the alpha.
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the requested conversions to the info structure, so that png_get_rowbytes reports
    // the converted row size. The requests above have to come before it.
    png_read_update_info(png, info);
    return true;
}

bool ReadPngRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Reads the whole picture, going over the rows several times when it is interlaced. That is
    // why it needs pointers to the complete set of rows.
    png_read_image(png, rows);
    // Reads the chunks after the pixels too, so damage that libpng treats as an error there fails
    // the decode.
    png_read_end(png, info);
    return true;
}

// Owns the two libpng structures and frees them on each return path. Copying is deleted because
// two owners would free them twice.
class PngReader {
public:
    explicit PngReader(PngReadState& state)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngReadError, PngIgnoreWarning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {}
    // Also correct after a failed construction, as libpng accepts null structures here.
    ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_;
    png_infop info_;
};

// libpng keeps both sides within 2^31 - 1, so they fit an int.
std::optional<ImageSize> ReadPngSize(const PngReader& reader, PngReadState& state, std::string* error) {
    // info is null when either structure could not be created, so this one test covers both.
    if (!reader.info()) {
        SetError(error, "PNG: out of memory");
        return std::nullopt;
    }
    png_uint_32 width = 0, height = 0;
    if (!ReadPngHeader(reader.png(), reader.info(), state, &width, &height)) {
        SetError(error, "PNG: " + state.error);
        return std::nullopt;
    }
    return ImageSize{static_cast<int>(width), static_cast<int>(height)};
}

// Reads the header only. A file cut off later still reports its size, and no side limit applies
// here.
std::optional<ImageSize> PngSize(std::span<const std::uint8_t> bytes, std::string* error) {
    PngReadState state{bytes, 0, {}};
    PngReader reader(state);
    return ReadPngSize(reader, state, error);
}

// The order runs from cheap to costly: walk the chunks, read the header, check the size, set up
// the conversion, and allocate last. A failure at one of these steps returns null with the reason
// in error.
std::shared_ptr<Texture> DecodePng(std::span<const std::uint8_t> bytes, int maxSide, std::string* error) {
    if (!PngReachesEnd(bytes)) {
        SetError(error, "PNG: the file ends before its IEND chunk");
        return nullptr;
    }
    PngReadState state{bytes, 0, {}};
    PngReader reader(state);
    const auto size = ReadPngSize(reader, state, error);
    if (!size || !SizeAllowed(*size, maxSide, error)) return nullptr;
    if (!SetUpPngRows(reader.png(), reader.info())) {
        SetError(error, "PNG: " + state.error);
        return nullptr;
    }
    const std::size_t stride = static_cast<std::size_t>(size->width) * 4;
    // The row pointers below are spaced by stride, so a longer converted row would run into the
    // next one or past the end of the texture.
    if (png_get_rowbytes(reader.png(), reader.info()) != stride) {
        SetError(error, "PNG: unexpected row layout after conversion");
        return nullptr;
    }
    // Rows go straight into the texture's storage.
    auto texture = std::make_shared<Texture>(size->width, size->height);
    // A picture 5 wide and 3 high has a stride of 20 bytes, so its rows start at bytes 0, 20 and
    // 40. The pixel storage must not be resized while libpng holds these pointers.
    std::vector<png_bytep> rows(static_cast<std::size_t>(size->height));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = texture->pixels().data() + stride * y;
    if (!ReadPngRows(reader.png(), reader.info(), rows.data())) {
        // The half-filled texture is dropped with its shared pointer and not handed out.
        SetError(error, "PNG: " + state.error);
        return nullptr;
    }
    return texture;
}

// Owns one libjpeg-turbo handle and destroys it once, hence no copying. The handle may be null
// after a failed init, so callers test get() before using it.
class TurboJpegHandle {
public:
    explicit TurboJpegHandle(tjhandle handle) : handle_(handle) {}
    ~TurboJpegHandle() {
        if (handle_) tjDestroy(handle_);
    }
    TurboJpegHandle(const TurboJpegHandle&) = delete;
    TurboJpegHandle& operator=(const TurboJpegHandle&) = delete;
    tjhandle get() const { return handle_; }
    // Returns the latest error kept with the handle, so it has to be read before another library
    // call replaces it.
    std::string Message() const { return std::string("JPEG: ") + tjGetErrorStr2(handle_); }

private:
    tjhandle handle_;
};

// Warnings that leave every pixel decoded. Anything else (a cut-off file, a corrupt scan) is a
// failure even when the library calls it a warning: it fills what is missing with grey, and its
// error code can read "warning" for a fatal error that followed one.
bool IsHarmlessJpegWarning(const char* message) {
    // These are fragments searched for inside the message, because the library puts other words
    // and numbers around some of them.
    static constexpr const char* kHarmless[] = {
        "extraneous bytes before marker",
        "unknown JFIF revision number",
        "Unknown Adobe color transform code",
        "Inconsistent progression sequence",
        "Invalid SOS parameters for sequential JPEG",
        "bad ICC marker",
    };
    // A null message becomes empty text, which matches no fragment and so counts as a failure.
    const std::string_view text(message ? message : "");
    return std::any_of(std::begin(kHarmless), std::end(kHarmless),
                       [&](const char* harmless) { return text.find(harmless) != std::string_view::npos; });
}

std::optional<ImageSize> ReadJpegSize(const TurboJpegHandle& decoder, std::span<const std::uint8_t> bytes,
                                      std::string* error) {
    if (!decoder.get()) {
        // Without a handle the message has to come from the library's global error, which a null
        // handle selects.
        SetError(error, std::string("JPEG: ") + tjGetErrorStr2(nullptr));
        return std::nullopt;
    }
    ImageSize size;
    int subsampling = 0, colorspace = 0;
    // A stream cut before its frame header "succeeds" without a size.
    if (tjDecompressHeader3(decoder.get(), bytes.data(), bytes.size(), &size.width, &size.height, &subsampling,
                            &colorspace) != 0 ||
        size.width < 1 || size.height < 1) {
        SetError(error, decoder.Message());
        return std::nullopt;
    }
    return size;
}

std::optional<ImageSize> JpegSize(std::span<const std::uint8_t> bytes, std::string* error) {
    // The temporary handle lives until ReadJpegSize has returned, and is then destroyed.
    return ReadJpegSize(TurboJpegHandle(tjInitDecompress()), bytes, error);
}

std::shared_ptr<Texture> DecodeJpeg(std::span<const std::uint8_t> bytes, int maxSide, std::string* error) {
    TurboJpegHandle decoder(tjInitDecompress());
    const auto size = ReadJpegSize(decoder, bytes, error);
    if (!size || !SizeAllowed(*size, maxSide, error)) return nullptr;
    auto texture = std::make_shared<Texture>(size->width, size->height);
    // The pitch of 0 means tightly packed rows, here width times 4 bytes, which must match the
    // texture's own layout. The same handle serves both header and pixels.
    if (tjDecompress2(decoder.get(), bytes.data(), bytes.size(), texture->pixels().data(), size->width, 0, size->height,
                      TJPF_RGBA, 0) != 0) {
        // A nonzero result may be a mere warning. The picture is kept only if the error code is
        // not fatal and the text is on the harmless list, since neither test is enough alone.
        if (tjGetErrorCode(decoder.get()) == TJERR_FATAL || !IsHarmlessJpegWarning(tjGetErrorStr2(decoder.get()))) {
            SetError(error, decoder.Message());
            return nullptr;
        }
    }
    return texture;
}

// out is borrowed from EncodePng and collects the file as libpng produces it. After a failure it
// may hold a partial file, which EncodePng discards.
struct PngWriteState {
    std::vector<std::uint8_t>* out;
    std::string error;
};

void PngWriteBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    state->out->insert(state->out->end(), data, data + size);
}

// Output goes to memory, so there is nothing to flush. Passing this function keeps libpng from
// using its default, which expects a C file.
void PngFlush(png_structp) {}

void PngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
    state->error = message;
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Only plain data lives in this frame: libpng leaves it by longjmp on error.
bool WritePng(const Texture& texture, int level, PngWriteState& state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // From here on a libpng error jumps back to this test, so one cleanup path serves a failed
    // info allocation and failed writing alike.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &state, PngWriteBytes, PngFlush);
    png_set_compression_level(png, level);
    // Anything but RGBA32 is written as RGB. The stride below comes from channels(), which
    // therefore has to agree with the format.
    const int colorType = texture.format() == engine::TextureFormat::RGBA32 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(texture.width()), static_cast<png_uint_32>(texture.height()), 8,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(texture.width()) * static_cast<std::size_t>(texture.channels());
    const std::uint8_t* row = texture.pixels().data();
    for (int y = 0; y < texture.height(); ++y, row += stride) png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Guards both encoders, which read the pixels through raw pointers and rely on the declared size.
// A 4x2 texture with 3 channels must hold exactly 24 bytes.
bool HasValidPixels(const Texture& texture, const char* what) {
    const std::size_t expected = static_cast<std::size_t>(texture.width()) *
                                 static_cast<std::size_t>(texture.height()) *
                                 static_cast<std::size_t>(texture.channels());
    if (texture.width() > 0 && texture.height() > 0 && texture.pixels().size() == expected) return true;
    engine::LogError(std::string(what) + ": cannot encode texture \"" + texture.name +
                     "\": empty or inconsistent pixels");
    return false;
}

}  // namespace
}  // namespace kestro::backends::graphics

namespace kestro::backends::graphics {

using namespace engine;
using platform::DetectImageFormat;
using platform::ImageFormat;
using platform::ImageSize;

std::optional<ImageSize> PngJpegCodec::ReadSize(std::span<const std::uint8_t> bytes, std::string* error) const {
    // The format comes from the content, so a wrong file extension does no harm.
    switch (DetectImageFormat(bytes)) {
        case ImageFormat::Png: return PngSize(bytes, error);
        case ImageFormat::Jpeg: return JpegSize(bytes, error);
        case ImageFormat::Unknown: break;
    }
    SetError(error, kNotAPicture);
    return std::nullopt;
}

std::shared_ptr<Texture> PngJpegCodec::Decode(std::span<const std::uint8_t> bytes, std::string* error,
                                              int maxSide) const {
    switch (DetectImageFormat(bytes)) {
        case ImageFormat::Png: return DecodePng(bytes, maxSide, error);
        case ImageFormat::Jpeg: return DecodeJpeg(bytes, maxSide, error);
        case ImageFormat::Unknown: break;
    }
    SetError(error, kNotAPicture);
    return nullptr;
}

std::vector<std::uint8_t> PngJpegCodec::EncodePng(const Texture& texture, int compressionLevel) const {
    if (!HasValidPixels(texture, "PNG")) return {};
    std::vector<std::uint8_t> out;
    PngWriteState state{&out, {}};
    // Levels outside zlib's range of 0 to 9 are clamped: 12 becomes 9 and -1 becomes 0.
    if (!WritePng(texture, std::clamp(compressionLevel, 0, 9), state)) {
        LogError("PNG: cannot encode texture \"" + texture.name + "\": " + state.error);
        return {};
    }
    return out;
}

std::vector<std::uint8_t> PngJpegCodec::EncodeJpeg(const Texture& texture, int quality) const {
    if (!HasValidPixels(texture, "JPEG")) return {};
    TurboJpegHandle encoder(tjInitCompress());
    if (!encoder.get()) {
        LogError(std::string("JPEG: ") + tjGetErrorStr2(nullptr));
        return {};
    }
    // A null buffer with size 0 asks libjpeg-turbo to allocate the output itself, so it has to be
    // released with tjFree.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int pixelFormat = texture.format() == TextureFormat::RGBA32 ? TJPF_RGBA : TJPF_RGB;
    // The 0 after the width means packed rows. Alpha is not stored, as JPEG has none, and
    // TJSAMP_420 halves the colour resolution both ways. Quality is clamped to 1 to 100.
    const int rc = tjCompress2(encoder.get(), texture.pixels().data(), texture.width(), 0, texture.height(),
                               pixelFormat, &buffer, &size, TJSAMP_420, std::clamp(quality, 1, 100), 0);
    std::vector<std::uint8_t> out;
    if (rc == 0) {
        out.assign(buffer, buffer + size);
    } else {
        LogError(encoder.Message() + " (texture \"" + texture.name + "\")");
    }
    // Runs after success and failure alike; the bytes have been copied into out by then.
    tjFree(buffer);
    return out;
}

// Built on first use, which C++ makes safe when several threads arrive together. The codec has no
// data members, so sharing it carries no state between calls.
const PngJpegCodec& Codec() {
    static const PngJpegCodec codec;
    return codec;
}

std::optional<ImageSize> ReadImageSize(std::span<const std::uint8_t> bytes, std::string* error) {
    return Codec().ReadSize(bytes, error);
}

std::shared_ptr<Texture> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error, int maxSide) {
    return Codec().Decode(bytes, error, maxSide);
}

std::vector<std::uint8_t> EncodePng(const Texture& texture, int compressionLevel) {
    return Codec().EncodePng(texture, compressionLevel);
}

std::vector<std::uint8_t> EncodeJpeg(const Texture& texture, int quality) {
    return Codec().EncodeJpeg(texture, quality);
}

bool SaveImageFile(const std::filesystem::path& path, const Texture& texture, std::string* error) {
    return platform::SaveImageFile(Codec(), path, texture, error);
}

std::shared_ptr<Texture> LoadImageFile(const std::filesystem::path& path, std::string* error) {
    return platform::LoadImageFile(Codec(), path, error);
}

}  // namespace kestro::backends::graphics
