#pragma once

#include <map>
#include <string>

namespace kestro::embedding {

// Checks the settings a host hands the start: each name must be one the module reads and each
// value of that setting's kind. Empty when all are sound; otherwise the first fault, naming the
// setting and the rule (never a value: some are secrets).
std::string CheckSettings(const std::map<std::string, std::string>& settings);

}  // namespace kestro::embedding
