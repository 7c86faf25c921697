#pragma once

#include <filesystem>

namespace kestro::host {

// The content server's port a preview used for a content folder (or scenario file), kept in the
// data directory beside the image cache: cached pictures are keyed by their address, so a kept
// cache helps only when the port stays the same. 0 when none is kept.
int KeptContentPort(const std::filesystem::path& dataDir, const std::filesystem::path& source);
void KeepContentPort(const std::filesystem::path& dataDir, const std::filesystem::path& source, int port);

}  // namespace kestro::host
