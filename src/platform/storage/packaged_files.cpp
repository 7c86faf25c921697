/*
 * Resolves a packaged file's name against the package root through ResolveInside, turning each
 * refusal into a message that quotes the requested path for the caller.
 */
#include "kestro/platform/storage/packaged_files.h"

#include "kestro/platform/storage/files.h"

namespace kestro::platform {

std::optional<std::filesystem::path> PackagedPathInside(const std::filesystem::path& root, std::string_view relative,
                                                        std::string* error) {
    auto path = ResolveInside(root, relative);
    if (!path && error) *error = "packaged file path '" + std::string(relative) + "' leaves the package";
    return path;
}

}  // namespace kestro::platform
