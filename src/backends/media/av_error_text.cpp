/*
 * Turns an FFmpeg error code into text; av_strerror writes a generic message for unknown codes.
 */
#include "kestro/backends/media/av_error_text.h"

extern "C" {
#include <libavutil/error.h>
}

namespace kestro::backends::media {

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace kestro::backends::media
