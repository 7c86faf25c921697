#pragma once

#include <filesystem>

namespace kestro::host {

// The module's packaged files (the clips it plays from its own package) where the install puts
// them, found from this program's own place: <prefix>/share/kestro/packaged beside
// <prefix>/bin. The build tree mirrors that layout, so a built host finds them too.
std::filesystem::path InstalledPackagedDirectory();

}  // namespace kestro::host
