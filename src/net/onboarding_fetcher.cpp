#include "net/onboarding_fetcher.h"

#include "net/language_code.h"
#include "shell/launch_keys.h"

namespace kestro {

std::string OnboardingFetcher::Query() {
    return "?app_id=" + LaunchKeys::AppId() + "&language=" + LanguageCode(LaunchKeys::Locale());
}

}  // namespace kestro
