/*
 * Builds the file path for a language named in the query.
 */
#include "content_server/language_variant.h"

#include <algorithm>
#include <cctype>

namespace kestro::content {

std::string LanguageVariantPath(const std::string& path, const std::string& query) {
    constexpr std::size_t kLongestCode = 16;
    std::string code;
    for (std::size_t at = 0; at <= query.size();) {
        const auto end = std::min(query.find('&', at), query.size());
        // The last language entry wins, even an empty one.
        if (query.compare(at, 9, "language=") == 0) code = query.substr(at + 9, end - at - 9);
        at = end + 1;
    }
    // Letters, digits, "-" and "_" only, so a code cannot add a slash or dot to the path.
    const bool plain = std::all_of(code.begin(), code.end(),
                                   [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
    if (code.empty() || code.size() > kLongestCode || !plain) return {};
    const auto name = path.rfind('/') + 1;
    const auto dot = path.rfind('.');
    // A dot in a folder name is no extension: "/v1.2/readme" becomes "/v1.2/readme.fr".
    const auto ext = dot != std::string::npos && dot > name ? dot : path.size();
    return path.substr(0, ext) + "." + code + path.substr(ext);
}

}  // namespace kestro::content
