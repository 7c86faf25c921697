#pragma once

#include <string>
#include <string_view>

namespace kestro {

// The contents of a JSON string for `text` (without the surrounding quotation marks): the
// quotation mark, the reverse solidus and U+0000 to U+001F escaped as RFC 8259 requires,
// every other byte unchanged.
std::string JsonStringContents(std::string_view text);

}  // namespace kestro
