#pragma once

#include <filesystem>

#include "kestro/platform/storage/packaged_files.h"

namespace kestro::backends::desktop {

// Packaged files from a folder on disk (the desktop host's share/kestro/packaged).
class DirectoryPackagedFiles : public platform::PackagedFiles {
public:
    explicit DirectoryPackagedFiles(std::filesystem::path root) : root_(std::move(root)) {}

    std::optional<std::vector<std::uint8_t>> Read(std::string_view relative, std::string* error) const override;
    bool Exists(std::string_view relative) const override;

private:
    std::filesystem::path root_;
};

}  // namespace kestro::backends::desktop
