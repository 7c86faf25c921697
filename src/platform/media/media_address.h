#pragma once

#include <filesystem>
#include <string>

namespace kestro::platform {

// Where a media address may be read from. Remote media is https only and is fetched through
// the module's HTTP client (its certificate checks, trust store, TLS versions and redirect
// rules); the only local files are the module's own packaged files, named relative to the
// packaged-files folder or by a path inside it. Everything else (other schemes, local files
// elsewhere, names that climb out of the folder or lead out of it through a link) is refused.
struct MediaTarget {
    enum class Kind { Refused, Remote, Packaged };
    Kind kind = Kind::Refused;
    std::string address;  // the https address, or the packaged file's path
    std::string error;    // why the address is refused
};

MediaTarget ClassifyMediaAddress(const std::string& url, const std::filesystem::path& packagedFolder);

// Why a page address from a document may not be handed to the browser, or "" when it may:
// http and https only.
std::string PageAddressRefusal(const std::string& url);

// Hands a page address from a document to the browser, or logs why it does not.
bool OpenDocumentPage(const std::string& url);

}  // namespace kestro::platform
