#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace kestro::host {

// Where each address of the content's documents comes from, so that a refusal or failure the
// module logs with an address can say which document field to fix.
class AddressFields {
public:
    AddressFields() = default;
    // Every text of every .json below content that may be an address once "${server}" is baseUrl.
    AddressFields(const std::filesystem::path& content, const std::string& baseUrl);

    // "portal/config.json $.portal.hotspots[0].imageURL" for the longest address the line names
    // (the first field that holds it, and how many others do), or for a field the line names
    // as "$.PATH of ADDRESS" where the address is that of one of the documents (an empty
    // address names nothing else); "" when it names neither.
    std::string FieldIn(const std::string& line) const;

private:
    struct Field {
        std::string where;
        int others = 0;
    };
    std::string DocumentFieldIn(const std::string& line) const;

    std::map<std::string, Field> fields_;           // address -> where it is written
    std::map<std::string, std::string> documents_;  // a document's address -> its file
};

}  // namespace kestro::host
