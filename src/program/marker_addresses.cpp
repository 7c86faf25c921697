/*
 * Checks a marker record for the one address its kind depends on and words the refusal when that
 * address is empty.
 */
#include "kestro/program/marker_addresses.h"

namespace kestro::GamedayProgram {
namespace {

struct NeededAddress {
    std::string_view kind;
    std::string db_marker::*field;
    const char* name;
    const char* missed;
};

// One row per kind that needs an address. kModelKind has none, so a model marker is never refused
// here, and neither is an unknown kind.
constexpr NeededAddress kNeeded[] = {
    {kVideoKind, &db_marker::ar_video_url, "ar_video_url", "no clip plays on its page"},
    {kImageKind, &db_marker::ar_image_url, "ar_image_url", "no picture shows on its page"},
    {kWebsiteKind, &db_marker::cta_website_url, "cta_website_url", "no page opens when it is found"},
};

}  // namespace

std::optional<std::string> EmptyAddressRefusal(const db_marker& record, std::size_t index,
                                               const std::string& feedAddress) {
    for (const NeededAddress& needed : kNeeded) {
        // Kinds compare exactly, case included. A "VIDEO" record at index 2 without a clip address
        // is reported as $.data[2].ar_video_url.
        if (record.trackable_type != needed.kind || !(record.*needed.field).empty()) continue;
        return "Refused: an empty address: $.data[" + std::to_string(index) + "]." + needed.name + " of " +
               feedAddress + ": the " + std::string(needed.kind) + " marker \"" + record.marker_name +
               "\" shows it, so " + needed.missed;
    }
    return std::nullopt;
}

}  // namespace kestro::GamedayProgram
