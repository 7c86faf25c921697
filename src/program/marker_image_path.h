#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestro::GamedayProgram {

// The file a marker picture is stored in: root, "/", the marker name, ".jpg". Slashes in the
// name make sub-directories. The name comes from the server, so one that could place the file
// outside root (an absolute name, a ".." segment) gives nothing.
std::optional<std::filesystem::path> MarkerImagePath(const std::filesystem::path& root, std::string_view markerName);

// A path as the marker store's log lines write it: every "/" turned into a backslash.
std::string BackslashPath(std::string_view path);

}  // namespace kestro::GamedayProgram
