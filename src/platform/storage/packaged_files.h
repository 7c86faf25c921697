#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestro::platform {

// The module's own packaged files (the clips it ships with), named by their path inside the
// package: a folder on the desktop, the app's assets on a phone. A path that could leave the
// package (absolute, or with a ".." segment) is refused.
class PackagedFiles {
public:
    virtual ~PackagedFiles() = default;
    // The whole file, or nothing with *error set to a readable reason.
    virtual std::optional<std::vector<std::uint8_t>> Read(std::string_view relative, std::string* error) const = 0;
    virtual bool Exists(std::string_view relative) const = 0;
};

// The file's path under root, or nothing with *error set when the path would leave the package.
std::optional<std::filesystem::path> PackagedPathInside(const std::filesystem::path& root, std::string_view relative,
                                                        std::string* error);

}  // namespace kestro::platform
