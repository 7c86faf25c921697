#pragma once

#include <string>
#include <string_view>

namespace kestro::platform {

// The scheme an address starts with, in lower case; "" when it has none (a path, or text that
// is no address). Requests, media and pages from documents all judge addresses by it.
std::string AddressScheme(std::string_view url);

}  // namespace kestro::platform
