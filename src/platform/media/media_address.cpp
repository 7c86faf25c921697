/*
 * Sorts media addresses into remote, packaged or refused, and filters the page addresses handed to
 * the browser. An https address is passed on unchanged before any path handling; a file address or
 * plain text becomes a path, which must resolve to somewhere inside the packaged folder. Refusals
 * come back as text for the caller, and only OpenDocumentPage logs them. Nothing here keeps state
 * between calls.
 */
#include "kestro/platform/media/media_address.h"

#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/http/address_scheme.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

namespace kestro::platform {
namespace {

namespace fs = std::filesystem;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A % without two hex digits after it is kept as it stands. Decoding is a single pass: %20 gives 2
// * 16 + 0 = 32, a space, while %2541 gives the text %41.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// True when `path`, with links followed, lies inside `folder`.
bool Inside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path root = fs::weakly_canonical(folder, ec);
    if (ec || root.empty()) return false;
    // Compares whole path components, so /pkg2/a does not count as inside /pkg. The second test
    // accepts a root whose last component is empty, as a trailing slash leaves it.
    const auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return rootEnd == root.end() || (std::next(rootEnd) == root.end() && rootEnd->empty());
}

MediaTarget Refused(std::string error) { return {MediaTarget::Kind::Refused, {}, std::move(error)}; }

}  // namespace

MediaTarget ClassifyMediaAddress(const std::string& url, const fs::path& packagedFolder) {
    if (url.empty()) return Refused("empty address");
    const std::string scheme = AddressScheme(url);
    if (scheme == "https") return {MediaTarget::Kind::Remote, url, {}};
    fs::path path;
    if (scheme == "file") {
        std::string_view rest = std::string_view(url).substr(5);
        if (!StartsWith(rest, "//")) return Refused("unsupported file address " + url + " (expected file:///path)");
        rest.remove_prefix(2);
        if (StartsWith(rest, "localhost/")) rest.remove_prefix(9);
        if (!StartsWith(rest, "/")) return Refused("unsupported file address " + url + " (expected file:///path)");
        path = PercentDecoded(rest);
    } else if (!scheme.empty() && url.find('/') > url.find(':') && url.find("://") != std::string::npos) {
        return Refused("unsupported address scheme in " + url + " (media is played over https only)");
    } else {
        path = url;
    }
    if (packagedFolder.empty()) return Refused("refused local file " + url + " (no packaged files to play)");
    if (path.is_relative()) {
        // a/../../b normalises to ../b and is refused, while a/../b becomes b.
        const fs::path inside = path.lexically_normal();
        if (inside.empty() || *inside.begin() == "..")
            return Refused("refused local file " + url + " (outside the module's packaged files)");
        path = packagedFolder / inside;
    }
    if (!Inside(path, packagedFolder))
        return Refused("refused local file " + url + " (outside the module's packaged files)");
    return {MediaTarget::Kind::Packaged, path.string(), {}};
}

std::string PageAddressRefusal(const std::string& url) {
    const std::string scheme = AddressScheme(url);
    if ((scheme == "https" || scheme == "http") && url.size() > scheme.size() + 3 &&
        url.compare(scheme.size(), 3, "://") == 0)
        return {};
    return "refused page address " + url + " (only http and https pages are opened)";
}

// True means the address was handed over, not that the page loaded.
bool OpenDocumentPage(const std::string& url) {
    if (std::string refusal = PageAddressRefusal(url); !refusal.empty()) {
        engine::LogWarning("Page not opened: " + refusal);
        return false;
    }
    engine::Platform().application->OpenURL(url);
    return true;
}

}  // namespace kestro::platform
