/*
 * Converts decoded frames of any format the scaler accepts into tightly packed RGBA of the same
 * size. The scaler and an aligned staging frame are kept between calls and replaced when the input
 * changes, so a converter must not be used by two threads at once.
 */
#include "kestro/backends/media/rgba_conversion.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "kestro/backends/media/av_error_text.h"
#include "kestro/platform/media/media_address.h"

namespace kestro::backends::media {
namespace {

// Wider than any vector the scaler stores at once on this kind of machine.
constexpr int kRowAlignment = 64;

}  // namespace

RgbaConverter::~RgbaConverter() {
    sws_freeContext(scaler_);
    av_frame_free(&staging_);
}

// The caller provides width * height * 4 bytes in out, so 921600 for a 640x360 frame.
bool RgbaConverter::Convert(const AVFrame& frame, std::uint8_t* out, std::string* error) {
    const int width = frame.width;
    const int height = frame.height;
    if (width <= 0 || height <= 0) {
        if (error) *error = "the picture has no size";
        return false;
    }
    // Returns the old context if the parameters match; otherwise it frees that one, so the result
    // must replace scaler_ even when null.
    scaler_ = sws_getCachedContext(scaler_, width, height, static_cast<AVPixelFormat>(frame.format), width, height,
                                   AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) {
        if (error) *error = "video frames cannot be converted to RGBA";
        return false;
    }
    if (!staging_ || staging_->width != width || staging_->height != height) {
        av_frame_free(&staging_);
        staging_ = av_frame_alloc();
        if (!staging_) {
            if (error) *error = "out of memory";
            return false;
        }
        staging_->format = AV_PIX_FMT_RGBA;
        staging_->width = width;
        staging_->height = height;
        if (const int code = av_frame_get_buffer(staging_, kRowAlignment); code < 0) {
            // Resets staging_ to null, or the next frame of this size would reuse a frame without
            // a buffer.
            av_frame_free(&staging_);
            if (error) *error = AvErrorText(code);
            return false;
        }
    }
    sws_scale(scaler_, frame.data, frame.linesize, 0, height, staging_->data, staging_->linesize);
    // Drops the row padding: at a width of 100, each 400-byte row sits in 448 bytes of staging.
    av_image_copy_plane(out, width * 4, staging_->data[0], staging_->linesize[0], width * 4, height);
    return true;
}

}  // namespace kestro::backends::media
