/*
 * Detects pictures whose bytes changed while the crc they are served under stayed the same.
 * NoteServedPictures loads the record kept for a content folder, turns each address into a path
 * with PicturePath, compares the file now on disk with the first digest kept, and saves the record
 * again. The crc comes from the caller, which can read it from a configuration with DocumentCrc;
 * an empty one switches the check off.
 */
#include "host/served_digests.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kestro/platform/storage/files.h"

namespace kestro::host {
namespace {

std::string Hex(std::uint64_t value) {
    // Sixteen digits and the terminator; the zero padding keeps the width fixed, so 255 becomes
    // "00000000000000ff".
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string Digest(std::span<const std::uint8_t> bytes) {
    // The value of std::hash is up to the standard library, so kept digests compare only between
    // builds whose library hashes alike. The byte count is appended: three bytes end in "-3".
    return Hex(std::hash<std::string_view>{}(
               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) +
           "-" + std::to_string(bytes.size());
}

std::filesystem::path CacheFolder() {
    // An empty variable counts as unset, here and for HOME below.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        return std::filesystem::path(cache) / "kestro";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".cache" / "kestro";
}

}  // namespace

ServedDigests::ServedDigests(const std::filesystem::path& contentDir) {
    std::error_code ec;
    // Canonicalizing first lets different spellings of one folder, such as a relative path and an
    // absolute one, share a single record file.
    const auto folder = std::filesystem::weakly_canonical(std::filesystem::absolute(contentDir), ec).string();
    file_ = CacheFolder() / "served" / (Hex(std::hash<std::string>{}(folder)) + ".json");
    const auto text = platform::ReadTextFile(file_);
    // Parsing without exceptions yields a discarded value for malformed text. That is no object,
    // so a missing or damaged record starts empty instead of failing the run.
    const auto kept = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!kept.is_object()) return;
    for (auto crc = kept.begin(); crc != kept.end(); ++crc) {
        if (!crc->is_object()) continue;
        for (auto path = crc->begin(); path != crc->end(); ++path)
            if (path->is_string()) digests_[crc.key()][path.key()] = path->get<std::string>();
    }
}

std::string ServedDigests::Changed(const std::string& crc, const std::string& path,
                                   std::span<const std::uint8_t> bytes) const {
    const auto kept = digests_.find(crc);
    if (kept == digests_.end()) return {};
    const auto digest = kept->second.find(path);
    if (digest == kept->second.end() || digest->second == Digest(bytes)) return {};
    return path + " changed since it was served under crc \"" + crc +
           "\", and the crc did not: phones that stored it keep the old picture; change global.crc to send the new one";
}

void ServedDigests::Served(const std::string& crc, const std::string& path, std::span<const std::uint8_t> bytes) {
    // emplace leaves an existing entry alone, so a changed picture is reported again on each run
    // until its crc changes or its old bytes return.
    digests_[crc].emplace(path, Digest(bytes));
}

bool ServedDigests::Save() const {
    nlohmann::json kept = nlohmann::json::object();
    for (const auto& [crc, paths] : digests_)
        for (const auto& [path, digest] : paths) kept[crc][path] = digest;
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    return platform::WriteTextFileAtomic(file_, kept.dump(1));
}

std::vector<std::string> NoteServedPictures(const std::filesystem::path& contentDir, const std::string& crc,
                                            const std::set<std::string>& fetched,
                                            const std::set<std::string>& fromCache) {
    std::vector<std::string> told;
    if (crc.empty()) return told;
    ServedDigests served(contentDir);
    for (const auto* paths : {&fetched, &fromCache})
        for (const auto& each : *paths) {
            const std::string path = PicturePath(each);
            // ResolveInside gets the path without its leading slash; the test for empty comes
            // first because substr(1) throws on an empty string.
            const auto file = path.empty() ? std::nullopt : platform::ResolveInside(contentDir, path.substr(1));
            const auto bytes = file ? platform::ReadFileBytes(*file) : std::nullopt;
            if (!bytes) continue;
            if (auto changed = served.Changed(crc, path, *bytes); !changed.empty()) told.push_back(std::move(changed));
            // Pictures taken from the cache are only compared, since this run did not serve them.
            if (paths == &fetched) served.Served(crc, path, *bytes);
        }
    served.Save();
    return told;
}

std::string PicturePath(const std::string& pathOrAddress) {
    std::string path = pathOrAddress;
    if (const auto scheme = path.find("://"); scheme != std::string::npos) {
        // The search starts behind "://", whose own slashes would otherwise match. An address with
        // nothing after its host gives an empty path.
        const auto slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    } else if (path.starts_with("${server}")) {
        // Drops the nine characters of "${server}", so "${server}/portal/images/a.png?v=2" ends up
        // as "/portal/images/a.png" once the query is cut below.
        path = path.substr(9);
    }
    path = path.substr(0, path.find('?'));
    // The comparison is case-sensitive: a name ending in ".PNG" gives "".
    for (const char* extension : {".png", ".jpg", ".jpeg"})
        if (path.starts_with('/') && path.ends_with(extension)) return path;
    return {};
}

std::string DocumentCrc(const std::string& text) {
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object() || !document.contains("global") || !document["global"].is_object()) return {};
    const auto& crc = document["global"].value("crc", nlohmann::json());
    // A crc that is not a string, such as the number 5, counts as none.
    return crc.is_string() ? crc.get<std::string>() : std::string();
}

}  // namespace kestro::host
