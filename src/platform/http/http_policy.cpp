#include <charconv>
#include <limits>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/http/http_client.h"

namespace engine {
namespace {

// A whole number from 1 to `most`, else the fallback (and a warning naming the setting).
template <class Number>
Number CountSetting(const char* name, Number fallback, Number most = std::numeric_limits<Number>::max()) {
    const auto text = Settings::Current().Get(name);
    if (!text) return fallback;
    Number value = 0;
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, value);
    if (ec == std::errc() && ptr == end && value >= 1 && value <= most) return value;
    LogWarning(std::string("Setting ") + name + " must be a whole number from 1 to " + std::to_string(most) +
               ", not \"" + *text + "\"; using " + std::to_string(fallback) + ".");
    return fallback;
}

}  // namespace

HttpPolicy HttpPolicy::FromSettings() {
    HttpPolicy policy;
    policy.allowPlainHttp = Settings::Current().GetOr(setting::kAllowPlainHttp, "false") == "true";
    policy.maxDocumentBytes = CountSetting(setting::kMaxDocumentBytes, policy.maxDocumentBytes);
    policy.maxImageBytes = CountSetting(setting::kMaxImageBytes, policy.maxImageBytes);
    policy.maxDecodedBytes = CountSetting(setting::kMaxDecodedBytes, policy.maxDecodedBytes);
    policy.maxErrorBodyBytes = CountSetting(setting::kMaxErrorBodyBytes, policy.maxErrorBodyBytes);
    policy.maxTransfersInFlight = CountSetting(setting::kMaxTransfersInFlight, policy.maxTransfersInFlight, 1000);
    return policy;
}

}  // namespace engine
