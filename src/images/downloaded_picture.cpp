/*
 * Turns a downloaded body into a texture and, on request, a disk copy and compressed blocks. A
 * body that gives no texture returns early with its reason, while a failed disk copy leaves the
 * texture usable. Disk failures show up in two places: storeError when the file's bytes cannot be
 * made, and the job's result when writing them fails.
 */
#include "kestro/images/downloaded_picture.h"
#include "kestro/platform/graphics/texture_compression.h"

#include "kestro/images/texture_budget.h"
#include "kestro/platform/graphics/image_codec.h"

namespace kestro {

DownloadedPicture DecodeDownloadedPicture(std::span<const std::uint8_t> body, int maxSide, std::uint64_t budget,
                                          const ImageStore* store, const std::string& address, bool compress) {
    DownloadedPicture picture;
    BudgetedPicture decoded = DecodeWithinBudget(body, maxSide, budget);
    picture.texture = std::move(decoded.texture);
    picture.error = std::move(decoded.error);
    picture.overBudget = std::move(decoded.overBudget);
    if (!picture.texture) return picture;
    if (store) {
        // Has to come before UseBlocks, while the texture still holds its decoded pixels.
        auto bytes = store->FileBytes(address, body, *picture.texture, &picture.storeError);
        if (bytes)
            picture.stored = engine::StartFileWriteJob([store = *store, address, bytes = std::move(*bytes)] {
                std::string error;
                store.Write(address, bytes, &error);
                return error;
            });
    }
    if (compress) picture.texture->UseBlocks(platform::CompressedBlocks(*picture.texture));
    return picture;
}

}  // namespace kestro
