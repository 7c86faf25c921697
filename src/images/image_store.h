#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kestro/platform/engine/texture.h"

namespace kestro {

// The on-disk side of the texture cache, under the persistent data directory:
//   "crc"                     the checksum the stored images belong to
//   "headshots/" + address    one image per address; its slashes form sub-directories
//   "popashot"                removed with "headshots" by the hunt's cache check
// An address can never reach outside "headshots": a "..", "." or empty segment (which also
// covers an absolute address) and a literal '%' are percent-encoded instead of followed. The
// "//" after a scheme collapses to one directory level, as a file system would read it, so an
// ordinary address keeps the plain layout; "https:" without it is encoded so the two differ.
class ImageStore {
public:
    explicit ImageStore(std::filesystem::path root);

    // The cache check run when a configuration arrives: keeps, creates or empties the store.
    // False (logged as an error) when the store had to be emptied and could not be: its images
    // must not be used in this launch, and the new checksum is not written.
    bool ApplyCacheCheck(bool useCache, std::string_view crc, bool removesPopashot) const;

    std::filesystem::path ImagePath(std::string_view address) const;
    // The address's file: ImagePath when its extension names a stored format (".png", ".jpg",
    // ".jpeg"); otherwise ImagePath followed by the stored picture's own format, ".png" or ".jpg"
    // (the one on disk, ".png" while there is none).
    std::filesystem::path FileOf(std::string_view address) const;
    // The checksum the stored images belong to; nothing when none was written yet.
    std::optional<std::string> Checksum() const;
    // Every image file the store holds (temporary files left out), in no particular order.
    std::vector<std::filesystem::path> StoredFiles() const;
    // Whether the store holds anything at all: one directory read, so a launch can tell at
    // once whether it is likely warm.
    bool HoldsAny() const;
    bool Has(std::string_view address) const;
    // Null with *error set when the stored file does not decode; such a file is deleted, so it
    // is never taken for the image.
    std::shared_ptr<engine::Texture> Load(std::string_view address, std::string* error) const;
    // What to store for a downloaded picture, by the address's extension (".png"; ".jpg" or
    // ".jpeg" as JPEG), or by the picture's own format when the extension names none: the bytes
    // as received when they already are that format, otherwise `texture` encoded (as PNG when
    // neither names one). Nothing (with *error) when encoding fails. Safe on any thread.
    std::optional<std::vector<std::uint8_t>> FileBytes(std::string_view address, std::span<const std::uint8_t> received,
                                                       const engine::Texture& texture, std::string* error) const;
    // Replaces the address's file atomically, so a crash or a full disk never leaves a cut-off
    // image behind; an address naming no format gets the file named by the bytes' format. Safe
    // on any thread; logs nothing.
    bool Write(std::string_view address, std::span<const std::uint8_t> bytes, std::string* error) const;
    void Delete(std::string_view address) const;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

// The extension the store encodes by: the text after the last dot of the address's last
// path segment (the query and fragment are not part of it), lower-cased, with its dot
// (".png"); empty when there is none.
std::string ImageExtension(std::string_view address);

}  // namespace kestro
