#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace kestro::host {

struct Finding {
    bool error = true;  // false: a warning
    std::string path;   // JSON path, "$.portal.hotspots[1].u"
    std::string message;
    bool info = false;  // a note, such as a good trackability rating
    int count = 1;      // a summary of findings not shown stands for this many
};

// The findings of one document, bounded however large it is: of the findings at one path
// pattern (list indices left out) and severity only the first few are kept; the rest are
// counted and summarised in one line at the end.
class FindingList {
public:
    static constexpr int kShownPerPattern = 20;

    void Error(std::string path, std::string message) { Add({true, std::move(path), std::move(message)}); }
    void Warning(std::string path, std::string message) { Add({false, std::move(path), std::move(message)}); }
    void Info(std::string path, std::string message) { Add({false, std::move(path), std::move(message), true}); }
    void Add(Finding finding);

    // What was kept, in order, then one summary for each pattern with findings left out.
    std::vector<Finding> Take();

private:
    std::vector<Finding> kept_;
    std::map<std::string, int> seen_;  // pattern key -> findings so far
};

}  // namespace kestro::host
