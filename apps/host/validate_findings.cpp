/*
 * Groups findings by severity and path pattern, so that a long list with one repeated mistake
 * yields a few lines and a count.
 */
#include "host/validate_findings.h"

#include <cctype>

namespace kestro::host {
namespace {

// "$.portal.hotspots[17].u" -> "$.portal.hotspots[*].u"
std::string Pattern(const std::string& path) {
    std::string out;
    bool inIndex = false;
    for (char c : path) {
        if (inIndex && std::isdigit(static_cast<unsigned char>(c))) continue;
        inIndex = c == '[';
        out += c;
        if (inIndex) out += '*';
    }
    return out;
}

// Take() reads the severity back from the first character and the pattern from the rest, so the
// prefix must stay one character long.
std::string Key(const Finding& f) { return (f.error ? "e" : f.info ? "i" : "w") + Pattern(f.path); }

}  // namespace

void FindingList::Add(Finding finding) {
    if (++seen_[Key(finding)] <= kShownPerPattern) kept_.push_back(std::move(finding));
}

std::vector<Finding> FindingList::Take() {
    std::vector<Finding> out = std::move(kept_);
    for (const auto& [key, count] : seen_) {
        if (count <= kShownPerPattern) continue;
        // 25 findings under one key leave 20 kept and 5 hidden.
        const int hidden = count - kShownPerPattern;
        out.push_back({key[0] == 'e', key.substr(1), std::to_string(hidden) + " more like the above, not shown",
                       key[0] == 'i', hidden});
    }
    kept_.clear();
    seen_.clear();
    return out;
}

}  // namespace kestro::host
