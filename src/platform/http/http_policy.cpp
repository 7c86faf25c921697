/*
 * Builds the HTTP client's limits from the current settings, using each member's default as the
 * fallback for its own setting.
 */
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/http/http_client.h"

namespace kestro::platform {

namespace setting = engine::setting;

HttpPolicy HttpPolicy::FromSettings() {
    const engine::Settings& settings = engine::Settings::Current();
    HttpPolicy policy;
    auto bytes = [&](const char* name, std::size_t fallback) {
        return static_cast<std::size_t>(settings.GetWholeNumber(name, fallback));
    };
    // Only the exact text "true" allows plain HTTP; "TRUE" or "1" leaves it forbidden.
    policy.allowPlainHttp = settings.GetOr(setting::kAllowPlainHttp, "false") == "true";
    policy.maxDocumentBytes = bytes(setting::kMaxDocumentBytes, policy.maxDocumentBytes);
    policy.maxImageBytes = bytes(setting::kMaxImageBytes, policy.maxImageBytes);
    policy.maxVideoBytes = bytes(setting::kMaxVideoBytes, policy.maxVideoBytes);
    policy.maxDecodedBytes = bytes(setting::kMaxDecodedBytes, policy.maxDecodedBytes);
    policy.maxErrorBodyBytes = bytes(setting::kMaxErrorBodyBytes, policy.maxErrorBodyBytes);
    policy.maxTransfersInFlight = static_cast<int>(
        settings.GetWholeNumber(setting::kMaxTransfersInFlight, policy.maxTransfersInFlight, 1000));
    // maxRedirects is not read from the settings, so it keeps its default of 10.
    return policy;
}

}  // namespace kestro::platform
