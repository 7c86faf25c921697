#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestro::platform {

// Plain file access. Failures return false/empty with *error set to a readable message.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path, std::string* error = nullptr);
std::optional<std::string> ReadTextFile(const std::filesystem::path& path, std::string* error = nullptr);
// Writes to a temporary file beside the target, flushes it and renames it into place, so the
// target holds either its old content or all of the new.
bool WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                     std::string* error = nullptr);
bool WriteTextFileAtomic(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr);
bool FileExists(const std::filesystem::path& path);
bool DirectoryExists(const std::filesystem::path& path);
bool CreateDirectories(const std::filesystem::path& path, std::string* error = nullptr);
bool DeleteFile(const std::filesystem::path& path);
bool DeleteDirectory(const std::filesystem::path& path);  // recursive
// Removes, below dir, the temporary files that atomic writes of another process left behind
// when it was killed mid-write; returns how many. Files of this process are never touched.
int RemoveLeftoverTemporaries(const std::filesystem::path& dir);

// Joins a relative path made from outside input under root, refusing any that could leave it:
// an absolute part, a ".." segment, or a drive/root name. Empty segments ("a//b") and "."
// segments are dropped; a path with nothing left (such as "" or ".") is refused too.
std::optional<std::filesystem::path> ResolveInside(const std::filesystem::path& root, std::string_view relative);

}  // namespace kestro::platform
