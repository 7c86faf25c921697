// Addresses and marker names from the server, turned into paths under the data directory.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "kestro/images/image_store.h"
#include "kestro/platform/storage/files.h"
#include "kestro/program/marker_image_path.h"
#include "property.h"

namespace kestro {

namespace {

namespace fs = std::filesystem;

// Cuts two strings from the input, hands them to the code that builds file paths, and compares the
// answers with rules spelled out here on the raw text. The image store must put both addresses
// below headshots and keep different ones apart. The resolver and the marker path must accept
// exactly the names the segment helpers allow, and an accepted path must lie below the root. Paths
// are compared as text, not looked up on disk.
const fs::path kRoot = "/data/app";

// Lexically below `directory`: at least one segment past it, none empty, "." or "..".
bool StrictlyInside(const fs::path& path, const fs::path& directory) {
    // The added slash keeps a sibling such as /data/application from counting as inside /data/app.
    const std::string prefix = directory.native() + "/";
    if (!path.native().starts_with(prefix)) return false;
    const fs::path rest = path.native().substr(prefix.size());
    if (rest.empty()) return false;
    // Iterating a path yields an empty last segment for a trailing slash, so "a/" fails here.
    for (const auto& segment : rest) {
        if (segment.empty() || segment == "." || segment == "..") return false;
    }
    return true;
}

// Compares whole segments: ".." is found in "a/../b" but not in "a..b".
bool HasSegment(std::string_view text, std::string_view wanted) {
    std::size_t start = 0;
    for (;;) {
        const auto slash = text.find('/', start);
        // After the last slash npos serves as the length, so the final segment runs to the end of
        // the text.
        if (text.substr(start, slash == std::string_view::npos ? slash : slash - start) == wanted) return true;
        if (slash == std::string_view::npos) return false;
        start = slash + 1;
    }
}

// False for texts such as "", "." and ".//", which name nothing below the root. A ".." counts as
// named, so the caller has to rule it out separately.
bool HasNamedSegment(std::string_view text) {
    std::size_t start = 0;
    for (;;) {
        const auto slash = text.find('/', start);
        const auto segment = text.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!segment.empty() && segment != ".") return true;
        if (slash == std::string_view::npos) return false;
        start = slash + 1;
    }
}

void CheckResolveInside(const std::string& relative) {
    const auto path = platform::ResolveInside(kRoot, relative);
    // The comparison works both ways: refusing a good name breaks the property just as accepting a
    // bad one does.
    const bool acceptable = relative.find('\0') == std::string::npos && !relative.starts_with('/') &&
                            !HasSegment(relative, "..") && HasNamedSegment(relative);
    fuzz::Require(path.has_value() == acceptable, "ResolveInside judged wrongly: " + relative);
    if (path) fuzz::Require(StrictlyInside(*path, kRoot), "ResolveInside left its root: " + path->native());
}

void CheckMarkerPath(const std::string& name) {
    const auto path = GamedayProgram::MarkerImagePath(kRoot, name);
    // Unlike ResolveInside, an empty name or "." must be accepted here, and the result still has
    // to be a .jpg below the root.
    const bool acceptable = name.find('\0') == std::string::npos && !name.starts_with('/') && !HasSegment(name, "..");
    fuzz::Require(path.has_value() == acceptable, "the marker path judged wrongly: " + name);
    if (!path) return;
    fuzz::Require(StrictlyInside(*path, kRoot), "a marker path left the data directory: " + path->native());
    fuzz::Require(path->filename().native().ends_with(".jpg"), "a marker path is not a .jpg: " + path->native());
}

}  // namespace

}  // namespace kestro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestro;
    FuzzedDataProvider input(data, size);
    const std::string first = input.ConsumeRandomLengthString();
    const std::string second = input.ConsumeRemainingBytesAsString();

    const ImageStore store(kRoot);
    const fs::path images = kRoot / "headshots";
    const fs::path a = store.ImagePath(first);
    const fs::path b = store.ImagePath(second);
    fuzz::Require(StrictlyInside(a, images), "a stored path left headshots: " + a.native());
    fuzz::Require(StrictlyInside(b, images), "a stored path left headshots: " + b.native());
    // Equal addresses must also give equal paths, or a stored picture would not be found again.
    fuzz::Require((first == second) == (a == b), "two addresses share a file: " + a.native());

    const std::string extension = ImageExtension(first);
    fuzz::Require(extension.empty() || extension.starts_with('.'), "an extension without its dot: " + extension);
    fuzz::Require(extension.find('/') == std::string::npos, "an extension spans segments: " + extension);

    CheckResolveInside(first);
    CheckMarkerPath(first);
    return 0;
}
