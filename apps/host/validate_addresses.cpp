/*
 * Turns the refusal rules of the page, media and HTTP code into one sentence that quotes the
 * address and says what the module would not do with it. An empty string means no objection, and
 * "${server}/" addresses get it at once for each use.
 */
#include "host/validate_addresses.h"

#include "kestro/backends/http/address_rules.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/http/address_scheme.h"
#include "kestro/platform/http/http_client.h"
#include "kestro/platform/media/media_address.h"

namespace kestro::host {

std::string ModuleRefusal(const std::string& url, AddressUse use, const std::filesystem::path& packagedFolder) {
    if (url.starts_with("${server}/")) return {};
    const std::string quoted = "\"" + url + "\"";
    if (use == AddressUse::Page) {
        const std::string refusal = platform::PageAddressRefusal(url);
        return refusal.empty() ? refusal : quoted + ": the module would not open it: " + refusal;
    }
    if (use == AddressUse::Played) {
        const auto target = platform::ClassifyMediaAddress(url, packagedFolder);
        return target.kind == platform::MediaTarget::Kind::Refused
                   ? quoted + ": the module would not play it: " + target.error
                   : std::string();
    }
    // Fetched addresses end up here, judged under the plain-http setting in force at the time of
    // the call.
    const bool allowPlainHttp = platform::HttpPolicy::FromSettings().allowPlainHttp;
    std::string refusal = backends::http::http_detail::Refusal(url, allowPlainHttp, false);
    if (refusal.empty()) return refusal;
    // "Refused: RULE: URL" said as the rule alone.
    constexpr std::string_view prefix = "Refused: ";
    if (refusal.starts_with(prefix)) refusal.erase(0, prefix.size());
    if (refusal.ends_with(": " + url)) refusal.erase(refusal.size() - url.size() - 2);
    const std::string scheme = platform::AddressScheme(url);
    const std::string rule = scheme == "http" ? std::string(" (https only, unless the development setting ") +
                                                    engine::setting::kAllowPlainHttp + " is \"true\")"
                                              : " (the module fetches https:// addresses only)";
    return quoted + ": the module would refuse it: " + refusal + rule;
}

}  // namespace kestro::host
