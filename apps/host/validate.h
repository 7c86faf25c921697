#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "host/validate_findings.h"

namespace kestro::host {

class MarkerRatings;

struct ValidateOptions {
    // "${server}/" addresses resolve below this folder; without it, below the document's
    // folder or one of its parents.
    std::filesystem::path contentDir;
    std::filesystem::path documentDir;
    bool online = false;  // fetch https:// pictures and clips
    // The module's packaged files, the only local clips it plays; the installed ones for the command.
    std::filesystem::path packagedDir;
    // Kept marker ratings, so a caller that validates again rates only changed pictures; null: none kept.
    MarkerRatings* ratings = nullptr;
};

// Maps a document exactly as the module would and lists every problem with its JSON path.
// kind: portal, program, checkpoints, markers, onboarding, players or profile. The pictures
// and clips it names are looked at where they can be found (see ValidateOptions); marker
// pictures are rated for tracking.
std::vector<Finding> ValidateText(const std::string& text, const std::string& kind, std::string* kindError,
                                  const ValidateOptions& options = {});

// The command: prints the findings; 0 when there are no errors, 1 when there are, 2 for an
// unknown kind, an unreadable file or a content folder that does not exist.
int ValidateDocument(const std::filesystem::path& file, const std::string& kind, ValidateOptions options,
                     std::ostream& out);

}  // namespace kestro::host
