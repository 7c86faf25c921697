#pragma once

#include <cstdint>
#include <string>

extern "C" {
struct AVFrame;
struct SwsContext;
}

namespace kestro::backends::media {

// Converts decoded pictures to RGBA rows packed without padding, top to bottom. The scaler
// writes past the visible width of a row (whole blocks of pixels at a time), so it converts
// into a frame buffer laid out by the library's own size and alignment rules, and the rows are
// copied out of it from there.
class RgbaConverter {
public:
    RgbaConverter() = default;
    ~RgbaConverter();
    RgbaConverter(const RgbaConverter&) = delete;
    RgbaConverter& operator=(const RgbaConverter&) = delete;

    // `out` holds frame.width * frame.height * 4 bytes. False with *error when the picture's
    // format cannot be converted.
    bool Convert(const AVFrame& frame, std::uint8_t* out, std::string* error);

private:
    SwsContext* scaler_ = nullptr;
    AVFrame* staging_ = nullptr;
};

}  // namespace kestro::backends::media
