/*
 * Looks for the first absent record in a fixed order, outer before inner, because model.portal may
 * be dereferenced only after its own test has passed.
 */
#include "kestro/portal/document/required_records.h"

namespace kestro::Portal {

std::optional<std::string> MissingRequiredRecord(const ConfigModel& model) {
    if (!model.global) return "global";
    if (!model.portal) return "portal";
    const auto& p = *model.portal;
    if (!p.sponsor) return "portal.sponsor";
    if (!p.bookATour) return "portal.bookATour";
    if (!p.splash) return "portal.splash";
    if (!p.instructions) return "portal.instructions";
    if (!p.hotspots) return "portal.hotspots";
    return std::nullopt;
}

}  // namespace kestro::Portal
