/*
 * Maps a requested name to a real file inside a folder, or to a reason for refusing it. The name
 * is checked as text first, then again after links are resolved.
 */
#include "content_server/served_file.h"

#include <algorithm>

namespace kestro::content {

namespace fs = std::filesystem;

namespace {

bool HasEncodedNul(const std::string& text) {
    for (std::size_t at = text.find('%'); at != std::string::npos && at + 2 < text.size(); at = text.find('%', at + 1))
        if (text[at + 1] == '0' && text[at + 2] == '0') return true;
    return false;
}

// Whether `inner` is `outer` or lies below it (both real paths).
bool Inside(const fs::path& inner, const fs::path& outer) {
    // Compares whole path components, so "/srv/data2" is not inside "/srv/data".
    const auto [end, _] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end();
}

}  // namespace

std::string NulRefusal(const std::string& target, const std::string& path) {
    if (path.find('\0') != std::string::npos || target.find('\0') != std::string::npos || HasEncodedNul(target))
        return "refused: the name holds a NUL";
    return {};
}

ServedFile FindServedFile(const fs::path& folder, const std::string& relative) {
    ServedFile served;
    served.refusal = NulRefusal(relative, relative);
    if (!served.refusal.empty()) return served;
    const fs::path name = fs::path(relative).relative_path().lexically_normal();
    if (name.empty()) return served;
    // Normalizing moves any surplus ".." to the front: "a/../../b" becomes "../b".
    if (*name.begin() == "..") {
        served.refusal = "refused: the path leaves the served folder";
        return served;
    }
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return served;
    // Resolves links, so one that points out of the folder fails the next check.
    const fs::path real = fs::canonical(root / name, ec);
    if (ec) return served;  // missing, or a link to nothing
    if (!Inside(real, root)) {
        served.refusal = "refused: its real path " + real.string() + " lies outside the served folder";
        return served;
    }
    if (!fs::is_regular_file(real, ec)) {
        // A directory is simply not found, without a refusal; sockets, pipes and the like are
        // refused.
        if (!fs::is_directory(real, ec)) served.refusal = "refused: not a regular file";
        return served;
    }
    served.file = real;
    return served;
}

}  // namespace kestro::content
