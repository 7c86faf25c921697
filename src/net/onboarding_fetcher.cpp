#include "net/onboarding_fetcher.h"

#include <utility>

#include "net/language_code.h"
#include "net/program_feed.h"
#include "shell/launch_keys.h"

namespace kestro {

void OnboardingFetcher::OnEnable() {
    if (std::exchange(activated_, true)) return;
    // The server expects the values as stored, so they are not escaped.
    const std::string query = "?app_id=" + LaunchKeys::AppId() + "&language=" + LanguageCode(LaunchKeys::Locale());
    FetchOnEveryConfig(*this, &GamedayProgram::Endpoints::onboardingServer, query, {}, "onboarding fetcher");
}

}  // namespace kestro
