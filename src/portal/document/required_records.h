#pragma once

#include <optional>
#include <string>

#include "kestro/portal/document/config_model.h"

namespace kestro::Portal {

// The first record the scene needs that the document lacks, as its key path (such as
// "portal.sponsor"); no value when every one is present. An empty hotspot list is present.
std::optional<std::string> MissingRequiredRecord(const ConfigModel& model);

}  // namespace kestro::Portal
