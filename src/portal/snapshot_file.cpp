/*
 * Saves a picture as a PNG without holding up the caller. Write checks the picture and posts a
 * job; the job encodes and writes the file, then returns an error text for a second callback to
 * log, where an empty text means success.
 */
#include "kestro/portal/snapshot_file.h"

#include <utility>
#include <vector>

#include "kestro/platform/engine/log.h"
#include "kestro/platform/graphics/image_codec.h"
#include "kestro/platform/storage/files.h"

namespace kestro::Portal {
namespace {

// Snapshots are screen-sized; the fast level keeps a write short.
constexpr int kPngLevel = 1;

bool HasWholePixels(const engine::Texture& picture) {
    // Each factor is widened before the product, which could overflow an int. A 1080 by 1920
    // picture with 4 channels needs 8294400 entries.
    const auto expected = static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height()) *
                          static_cast<std::size_t>(picture.channels());
    return picture.width() > 0 && picture.height() > 0 && picture.pixels().size() == expected;
}

// Runs on the worker: touches nothing but its arguments, and logs nothing.
std::string EncodeAndWrite(const std::filesystem::path& path, const engine::Texture& picture) {
    const std::vector<std::uint8_t> png = platform::EncodePng(picture, kPngLevel);
    if (png.empty()) return "cannot encode the snapshot for " + path.string();
    std::string error;
    if (!platform::WriteFileAtomic(path, png, &error)) return error;
    return {};
}

}  // namespace

void SnapshotFile::Write(std::filesystem::path path, std::shared_ptr<const engine::Texture> picture) {
    if (!picture || !HasWholePixels(*picture)) {
        engine::LogError("The snapshot has no picture to write to " + path.string());
        return;
    }
    // The job holds its own share of the picture, so the caller may drop its pointer right away.
    jobs_.Post([path = std::move(path), picture = std::move(picture)] { return EncodeAndWrite(path, *picture); },
               [](const std::string& error) {
                   if (!error.empty()) engine::LogError("The snapshot was not saved: " + error);
               });
}

}  // namespace kestro::Portal
