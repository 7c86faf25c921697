/*
 * Settles on one CA bundle path: a non-empty platform option overwrites the setting, while an
 * empty one leaves it untouched.
 */
#include "kestro/platform/http/ca_bundle.h"

#include "kestro/platform/engine/settings.h"

namespace kestro::platform {

std::string AdoptCaBundle(const std::string& platformOption) {
    auto& settings = engine::Settings::Current();
    if (platformOption.empty()) return settings.GetOr(engine::setting::kCaBundle, "");
    settings.Set(engine::setting::kCaBundle, platformOption);
    return platformOption;
}

}  // namespace kestro::platform
