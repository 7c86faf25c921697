/*
 * Maps addresses back to the JSON fields that hold them. The constructor walks the documents once
 * and fills two maps: address to field, and document address to file. FieldIn then searches a log
 * line, first through DocumentFieldIn for a field path followed by a document's address, then for
 * the longest known address in the text. Both lookups only read the maps.
 */
#include "host/address_fields.h"

#include <functional>
#include <regex>

#include <nlohmann/json.hpp>

#include "kestro/platform/storage/files.h"

namespace kestro::host {
namespace {

// Documents larger than this are not looked through: they hold no hand-written addresses.
constexpr std::uintmax_t kLargestDocument = 4u << 20;

}  // namespace

AddressFields::AddressFields(const std::filesystem::path& content, const std::string& baseUrl) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(content, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() != ".json" || !it->is_regular_file(ec) || it->file_size(ec) > kLargestDocument)
            continue;
        const auto text = platform::ReadTextFile(it->path());
        // Parsing without exceptions marks malformed text as discarded. An unreadable file becomes
        // null instead, which the walk passes over without adding fields.
        const auto document = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (document.is_discarded()) continue;
        const std::string file = it->path().lexically_relative(content).generic_string();
        documents_[baseUrl + "/" + file] = file;
        // Held in a std::function because the lambda calls itself. It extends the path on the way
        // down: item 0 of "hotspots" below "portal" is reached as "$.portal.hotspots[0]".
        std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& value,
                                                                                  const std::string& path) {
            if (value.is_object())
                for (auto field = value.begin(); field != value.end(); ++field) walk(*field, path + "." + field.key());
            else if (value.is_array())
                for (std::size_t i = 0; i < value.size(); ++i) walk(value[i], path + "[" + std::to_string(i) + "]");
            else if (value.is_string()) {
                std::string address = value.get<std::string>();
                // "${server}" is nine characters long, so "${server}/a.png" becomes baseUrl
                // followed by "/a.png", the form a log line would hold.
                if (address.starts_with("${server}")) address = baseUrl + address.substr(9);
                // An address, absolute or not: no blanks, a scheme or a path or a file name in it.
                const bool looksLikeOne = address.size() >= 4 && address.find(' ') == std::string::npos &&
                                          address.find_first_of(":/.") != std::string::npos;
                if (!looksLikeOne) return;
                // The first field seen keeps the entry and later ones only raise its count: three
                // fields with one address leave others at 2.
                auto [entry, added] = fields_.try_emplace(address, Field{file + " " + path});
                if (!added) ++entry->second.others;
            }
        };
        walk(document, "$");
    }
}

// Group 1 is the field path and group 2 the address without its query. With B as baseUrl, "$.a of
// B/x.json?v=1: empty" gives "x.json $.a".
std::string AddressFields::DocumentFieldIn(const std::string& line) const {
    // The address ends at its query, or before a closing colon, comma or blank.
    static const std::regex kPathOf(R"((\$\S*?) of (https?://[^\s?]+?)(?:\?\S*?)?(?=[:,]?(?:\s|$)))");
    // A line can hold several such pairs, so matching goes on until an address belongs to a known
    // document.
    for (auto match = std::sregex_iterator(line.begin(), line.end(), kPathOf); match != std::sregex_iterator(); ++match)
        if (const auto document = documents_.find((*match)[2].str()); document != documents_.end())
            return document->second + " " + (*match)[1].str();
    return {};
}

std::string AddressFields::FieldIn(const std::string& line) const {
    // This comes first because it names the exact field, even one whose own value is empty and so
    // isn't in fields_.
    if (std::string field = DocumentFieldIn(line); !field.empty()) return field;
    const Field* best = nullptr;
    std::size_t longest = 0;
    for (const auto& [address, field] : fields_)
        if (address.size() > longest && line.find(address) != std::string::npos) {
            best = &field;
            longest = address.size();
        }
    if (!best) return {};
    return best->where + (best->others ? " (and " + std::to_string(best->others) + " more)" : "");
}

}  // namespace kestro::host
