/*
 * Turns a marker's name into the path of its .jpg under a root folder, and rewrites paths with
 * backslashes.
 */
#include "kestro/program/marker_image_path.h"

#include <algorithm>

#include "kestro/platform/storage/files.h"

namespace kestro::GamedayProgram {
namespace {

// Compares whole segments between slashes: "a/../b" is caught, "a..b" is not.
bool HasParentSegment(std::string_view name) {
    std::size_t start = 0;
    while (start <= name.size()) {
        // With no slash left, find returns npos and min cuts it to the name's end; start then
        // passes the size and the loop stops.
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::optional<std::filesystem::path> MarkerImagePath(const std::filesystem::path& root, std::string_view markerName) {
    // "pages/.." would stay inside once ".jpg" is appended, but it still names a climb.
    if (HasParentSegment(markerName)) return std::nullopt;
    return platform::ResolveInside(root, std::string(markerName) + ".jpg");
}

std::string BackslashPath(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

}  // namespace kestro::GamedayProgram
