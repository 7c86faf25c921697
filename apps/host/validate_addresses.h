#pragma once

#include <filesystem>
#include <string>

namespace kestro::host {

// How the module uses an address a document gives: fetched by its HTTP client (documents,
// pictures), played by its video player, or opened as a page in the browser.
enum class AddressUse { Fetched, Played, Page };

// Why the module would refuse the address for that use, with the rule and the setting that
// decides it; "" when it would take it. Judged by the module's own rules and the settings of
// the environment. "${server}/" addresses are the content server's, which is https.
std::string ModuleRefusal(const std::string& url, AddressUse use, const std::filesystem::path& packagedFolder);

}  // namespace kestro::host
