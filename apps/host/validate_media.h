#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/validate_findings.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::host {

// Where validate finds what a document's addresses name.
struct MediaSources {
    // "${server}/..." addresses: below this content folder when given, else below the
    // document's folder or one of its parents.
    std::filesystem::path contentDir;
    std::filesystem::path documentDir;
    // https:// addresses are fetched only when asked; with the CA bundle of the settings.
    bool online = false;
    // The module's packaged files: the only local files it plays.
    std::filesystem::path packagedDir;
};

enum class MediaKind { Picture, Clip };

// Looks at the pictures and clips a document names and reports what the module would find:
// missing, not a picture or clip, fully transparent, larger than the module's picture or video
// frame limit, or at an address the module refuses. Addresses it cannot reach are counted.
class MediaChecker {
public:
    explicit MediaChecker(MediaSources sources);
    ~MediaChecker();

    void Check(const std::string& url, MediaKind kind, const std::string& path, FindingList& out);
    // A marker picture, decoded for rating; null with a finding when it cannot be had.
    std::shared_ptr<engine::Texture> LoadPicture(const std::string& url, const std::string& path, FindingList& out);
    // The crc of the document the pictures belong to: a picture below the content folder whose
    // bytes changed since it was served under it is a warning (see ServedDigests).
    void SetCrc(std::string crc) { crc_ = std::move(crc); }
    // One note on what was not looked at and where "${server}/" addresses were looked for.
    void Summarise(FindingList& out) const;

private:
    struct Fetched;
    std::optional<std::filesystem::path> Local(const std::string& url) const;
    std::unique_ptr<Fetched> Fetch(const std::string& url, MediaKind kind, const std::string& path, FindingList& out);

    MediaSources sources_;
    std::vector<std::filesystem::path> searched_;  // folders "${server}/" addresses are looked for below
    int unchecked_ = 0;
    int found_ = 0;  // "${server}/" addresses found on this disk
    std::string crc_;
    struct Online;
    std::unique_ptr<Online> online_;
};

}  // namespace kestro::host
