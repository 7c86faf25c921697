#include "kestro/platform/http/ca_bundle.h"

#include "kestro/platform/engine/settings.h"

namespace kestro::engine {

std::string AdoptCaBundle(const std::string& platformOption) {
    auto& settings = Settings::Current();
    if (platformOption.empty()) return settings.GetOr(setting::kCaBundle, "");
    settings.Set(setting::kCaBundle, platformOption);
    return platformOption;
}

}  // namespace kestro::engine
