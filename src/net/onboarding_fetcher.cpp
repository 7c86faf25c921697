/*
 * Builds the onboarding query from the launch keys; locale "fr-CA" gives "language=fr".
 */
#include "kestro/net/onboarding_fetcher.h"

#include "kestro/net/language_code.h"
#include "kestro/shell/launch_keys.h"

namespace kestro {

std::string OnboardingFetcher::Query() {
    return "?app_id=" + LaunchKeys::AppId() + "&language=" + LanguageCode(LaunchKeys::Locale());
}

}  // namespace kestro
