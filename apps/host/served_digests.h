#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace kestro::host {

// The digest of every picture served from a content folder under each crc of its documents, kept
// per content folder in the user's cache ($XDG_CACHE_HOME, else ~/.cache: kestro/served/). A phone
// stores a picture once per crc, so a file whose bytes changed while the crc stayed is a picture
// phones that have it never fetch again. The first bytes served under a crc are the ones kept.
class ServedDigests {
public:
    explicit ServedDigests(const std::filesystem::path& contentDir);

    // What an author is told when path ("/portal/images/a.png") holds other bytes than were served
    // under crc before; "" when it does not, or was never served under it.
    std::string Changed(const std::string& crc, const std::string& path, std::span<const std::uint8_t> bytes) const;
    // Keeps the bytes' digest as served under crc, unless some are kept already.
    void Served(const std::string& crc, const std::string& path, std::span<const std::uint8_t> bytes);
    bool Save() const;

private:
    std::filesystem::path file_;
    std::map<std::string, std::map<std::string, std::string>> digests_;  // crc -> path -> digest
};

// Told after a run: each picture it fetched (fetched) or took from the disk cache (fromCache),
// by address path, that changed under crc; the fetched ones are kept as served.
std::vector<std::string> NoteServedPictures(const std::filesystem::path& contentDir, const std::string& crc,
                                            const std::set<std::string>& fetched,
                                            const std::set<std::string>& fromCache);

// A picture address's path below the content folder: "/portal/images/a.png"; "" for documents,
// clips and addresses outside it.
std::string PicturePath(const std::string& pathOrAddress);

// The crc of a configuration document ("global.crc"); "" when it has none.
std::string DocumentCrc(const std::string& text);

}  // namespace kestro::host
