#pragma once

#include <string>

namespace kestro::content {

// The file naming rule for documents that differ only by language: a request whose query holds
// language=CODE is answered from NAME.CODE.EXT beside NAME.EXT when that file exists
// ("/program/feeds/onboarding.json?language=fr" from "onboarding.fr.json"). This gives the
// variant's path, or "" when the query names no language (or one that is not a plain code).
std::string LanguageVariantPath(const std::string& path, const std::string& query);

}  // namespace kestro::content
