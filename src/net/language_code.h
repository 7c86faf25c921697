#pragma once

#include <string>

namespace kestro {

// A locale such as "fr-CA" cut before its first "-": "fr". Without a "-" the whole text.
inline std::string LanguageCode(const std::string& locale) { return locale.substr(0, locale.find('-')); }

}  // namespace kestro
