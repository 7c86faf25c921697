#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kestro/net/marker_data_fetcher.h"

namespace kestro::GamedayProgram {

// The marker kinds trackable_type names, exactly as written.
inline constexpr std::string_view kVideoKind = "VIDEO";
inline constexpr std::string_view kImageKind = "IMAGE";
inline constexpr std::string_view kWebsiteKind = "CTA_WEBSITE";
inline constexpr std::string_view kModelKind = "MODEL";

// The refusal of a marker record whose kind shows an address the record leaves empty: the
// field it comes from, as "$.data[INDEX].FIELD of FEED", and what the fan misses. None when
// the kind's address is there, or the kind shows none (an empty address a kind does not use
// is nothing the author got wrong).
std::optional<std::string> EmptyAddressRefusal(const db_marker& record, std::size_t index,
                                               const std::string& feedAddress);

}  // namespace kestro::GamedayProgram
