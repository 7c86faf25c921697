/*
 * Reads packaged files from a root folder, resolving each relative name through PackagedPathInside
 * before touching the disk.
 */
#include "kestro/backends/desktop/directory_packaged_files.h"

#include "kestro/platform/storage/files.h"

namespace kestro::backends::desktop {

std::optional<std::vector<std::uint8_t>> DirectoryPackagedFiles::Read(std::string_view relative,
                                                                      std::string* error) const {
    const auto path = platform::PackagedPathInside(root_, relative, error);
    // A rejected name ends here, with the reason left to the resolver through error.
    if (!path) return std::nullopt;
    return platform::ReadFileBytes(*path, error);
}

bool DirectoryPackagedFiles::Exists(std::string_view relative) const {
    // Passes no error text, because a rejected name and an absent file both simply count as not
    // existing.
    const auto path = platform::PackagedPathInside(root_, relative, nullptr);
    return path && platform::FileExists(*path);
}

}  // namespace kestro::backends::desktop
