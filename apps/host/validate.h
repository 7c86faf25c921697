#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace host {

struct Finding {
    bool error = true;  // false: a warning
    std::string path;   // JSON path, "$.portal.hotspots[1].u"
    std::string message;
    bool info = false;  // a note, such as a good trackability rating
};

// Maps a document exactly as the module would and lists every problem with its JSON path.
// kind: portal, program, checkpoints, markers, onboarding, players or profile.
// Marker pictures are rated for tracking when they can be found on disk: an address beginning
// with "${server}/" is looked for below documentDir and its parents (a content folder).
std::vector<Finding> ValidateText(const std::string& text, const std::string& kind, std::string* kindError,
                                  const std::filesystem::path& documentDir = {});

// The command: prints the findings; 0 when the module would accept the document, 1 when not,
// 2 for an unknown kind or an unreadable file.
int ValidateDocument(const std::filesystem::path& file, const std::string& kind, std::ostream& out);

}  // namespace host
