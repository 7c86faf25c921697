#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "host/marker_ratings.h"
#include "host/scenario.h"

namespace kestro::host {

// The validator's report on the documents a launch is served: the configuration its launch keys
// name and, for the program, the feeds and profile its endpoints name. `contentStamp` changes
// whenever anything in the content folder does (the marker ratings read the pictures). A document is mapped again only
// when it or, for the markers, the content changed.
class ValidationReports {
public:
    // [{"address", "kind", "accepted", "findings": [{"level", "path", "message"}]}]
    nlohmann::json Report(const Scenario& scenario, const std::string& contentStamp);

private:
    std::map<std::string, nlohmann::json> done_;
    MarkerRatings ratings_;  // by picture: an edited document rates only changed pictures again
};

}  // namespace kestro::host
