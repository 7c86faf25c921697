#include "images/downloaded_picture.h"
#include "platform/graphics/texture_compression.h"

#include "platform/graphics/image_codec.h"

DownloadedPicture DecodeDownloadedPicture(std::span<const std::uint8_t> body, int maxSide, const ImageStore* store,
                                          const std::string& address, bool compress) {
    DownloadedPicture picture;
    picture.texture = engine::DecodeImage(body, &picture.error, maxSide);
    if (!picture.texture) return picture;
    if (store) {
        const auto bytes = store->FileBytes(address, body, *picture.texture, &picture.storeError);
        if (bytes) store->Write(address, *bytes, &picture.storeError);
    }
    if (compress) picture.texture->UseBlocks(engine::CompressedBlocks(*picture.texture));
    return picture;
}
