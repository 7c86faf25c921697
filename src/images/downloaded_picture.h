#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "kestro/images/image_store.h"
#include "kestro/platform/engine/texture.h"
#include "kestro/platform/engine/worker_pool.h"

namespace kestro {

// What a worker made of a downloaded body.
struct DownloadedPicture {
    std::shared_ptr<engine::Texture> texture;  // null when the body is no usable picture
    std::string error;                         // why there is no texture
    std::string overBudget;                    // non-empty: not decoded, for the scene's picture budget
    std::string storeError;                    // why the disk copy failed; empty when stored or not asked
    // The disk copy being written; its result is storeError. Null when not asked or not made.
    std::shared_ptr<engine::WorkerJob<std::string>> stored;
};

// Decodes `body` (refusing a side over `maxSide`, or pixels past what is left of `budget`), writes its disk copy to
// `store` when given and then, with `compress`, replaces the pixels by blocks. The copy is written in a job of its own,
// queued behind the decoding already waiting, so a disk flush holds up no other picture. Runs on a worker: touches only
// its arguments and logs nothing.
DownloadedPicture DecodeDownloadedPicture(std::span<const std::uint8_t> body, int maxSide, std::uint64_t budget,
                                          const ImageStore* store, const std::string& address, bool compress);

}  // namespace kestro
