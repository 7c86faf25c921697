/*
 * Runs the hunt's opening screen on timers, with each step scheduling the next. StartOnboarding
 * begins the chain that fades the loading panel and then the splash, while the warning message has
 * a timer of its own from the first enable. Independently of both, Update turns the downloader's
 * counts into the fill of the loading indicator.
 */
#include "kestro/program/onboarding.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "kestro/images/gameday_image_downloader.h"
#include "kestro/platform/engine/tween.h"
#include "kestro/program/widget_picture.h"

namespace kestro::GamedayProgram {

void Onboarding::OnEnable() {
    if (std::exchange(activated_, true)) return;
    // Counted from the first enable, not from StartOnboarding.
    Invoke("ShowWarningMessage", kWarningDelay, [this] { ShowWarningMessage(); });
}

void Onboarding::StartOnboarding() { HideLoading(); }

// Counting from StartOnboarding, the panel starts to fade at 2 seconds and the splash at 4, each
// over a quarter of a second.
void Onboarding::HideLoading() {
    Invoke("DelayedHideLoading", kStepDelay, [this] { DelayedHideLoading(); });
}

void Onboarding::DelayedHideLoading() {
    if (loadingCg) engine::FadeCanvasGroup(*loadingCg, 0.0f, kFade);
    // Scheduled even without a loading panel, so the splash is still removed.
    Invoke("HideSplash", kStepDelay, [this] { HideSplash(); });
}

void Onboarding::HideSplash() {
    engine::RawImage* picture = WidgetPicture(splash);
    if (!picture) return;
    engine::FadeRawImage(*picture, 0.0f, kFade);
    // Fading leaves the picture in place, merely transparent, so it must also stop taking touches
    // meant for what lies beneath it.
    picture->takesPointer = false;
}

void Onboarding::OnClickNext() {
    FadeWidgetPicture(instructions, 0.0f, kFade);
    if (!screenCG) return;
    // Input is cut off at once, not at the end of the fade, so a second tap during the fade is not
    // caught by this screen.
    screenCG->catchesPointer = false;
    screenCG->interactable = false;
    engine::FadeCanvasGroup(*screenCG, 0.0f, kFade);
}

void Onboarding::ShowWarningMessage() {
    if (warningMessage) engine::FadeText(*warningMessage, 1.0f, kFade);
}

void Onboarding::ShowSSOWaarningMessage(const std::string& message) {
    if (!ssoWarningMessage) return;
    ssoWarningMessage->text = message;
    engine::FadeText(*ssoWarningMessage, 1.0f, kFade);
}

void Onboarding::OnImageDownloadingDone(engine::RawImage& rawImage, const std::string& url) {
    const auto& lookup = ImageDownloader::UltimateHeadshotLookup;
    // An address missing from the lookup leaves the current texture as it is.
    if (const auto found = lookup.find(url); found != lookup.end()) rawImage.texture = found->second;
}

void Onboarding::Update() {
    const ImageDownloader* downloader = ImageDownloader::Instance.get();
    // Without an expected image count there is no progress to show.
    if (!downloader || downloader->TotalImages <= 0 || !loadingIndicator) return;
    const float p = static_cast<float>(downloader->ImageDownloaded) / static_cast<float>(downloader->TotalImages);
    struct Band {
        float above;
        float below;
        bool* shown;
    };
    // Each band moves the indicator once, and its flag blocks later updates. With 3 of 5 images, p
    // is 0.6, so the second band fills the indicator to 0.6; reaching 0.7 afterwards changes
    // nothing until the next band.
    const Band bands[] = {{0.25f, 0.5f, &is25},
                          {0.5f, 0.75f, &is50},
                          {0.75f, 0.95f, &is75},
                          {0.95f, std::numeric_limits<float>::infinity(), &is100}};
    for (const Band& band : bands) {
        if (p > band.above && p < band.below && !*band.shown) {
            *band.shown = true;
            // More images than expected still fill the indicator only once over.
            engine::TweenFillAmount(*loadingIndicator, std::min(p, 1.0f), kIndicatorTween);
        }
    }
}

}  // namespace kestro::GamedayProgram
