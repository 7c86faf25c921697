/*
 * Gives the picture targets one shared test of a decoder's result. The error text is read only
 * when there is no texture; otherwise size, format and buffer length must agree with each other.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "kestro/platform/engine/texture.h"
#include "kestro/platform/graphics/image_codec.h"
#include "property.h"

namespace kestro::fuzz {

// A decoded picture is RGBA8 with one pixel per width * height, and a positive size.
inline void CheckDecoded(const std::shared_ptr<engine::Texture>& texture, const std::string& error) {
    if (!texture) {
        Require(!error.empty(), "a picture failed to decode without a reason");
        return;
    }
    Require(texture->width() > 0 && texture->height() > 0, "a decoded picture has no size");
    Require(texture->width() <= platform::DecodedSideLimit() && texture->height() <= platform::DecodedSideLimit(),
            "a decoded picture is over the side limit");
    Require(texture->format() == engine::TextureFormat::RGBA32, "a decoded picture is not RGBA");
    // Each side is widened before multiplying: 32768 by 32768 pixels times 4 bytes is 2^32, which
    // overflows a 32-bit int.
    const std::size_t expected = static_cast<std::size_t>(texture->width()) *
                                 static_cast<std::size_t>(texture->height()) * 4;
    Require(texture->pixels().size() == expected, "the pixel buffer does not match width * height * 4");
}

}  // namespace kestro::fuzz
