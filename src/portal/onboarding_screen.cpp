/*
 * Hands the splash and instructions their addresses when the document is ready, and times the
 * splash. StartOnboarding leads to DoHideSplash after kSplashSeconds, which fades the picture and,
 * if the instructions are not active, goes straight to OnClickNext to hide the screen and raise
 * Next.
 */
#include "kestro/portal/onboarding_screen.h"

#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/tween.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/portal/document/config.h"

namespace kestro::Portal {

void OnboardingScreen::Start() {
    if (Config::Instance) Config::Instance->ConfigReady.Add(*this, [this] { OnConfigReady(); });
}

void OnboardingScreen::OnConfigReady() {
    const Portal::portal& config = *Config::Instance->ConfigModel->portal;
    splash->SetAssetUrl(*config.splash);
    instructions->SetAssetUrl(*config.instructions);
}

void OnboardingScreen::StartOnboarding() { HideSplash(); }

void OnboardingScreen::HideSplash() {
    Invoke("DoHideSplash", kSplashSeconds, [this] { DoHideSplash(); });
}

void OnboardingScreen::DoHideSplash() {
    if (auto* picture = splash->gameObject().FindComponent<engine::RawImage>()) {
        engine::FadeRawImage(*picture, 0.0f, kSplashFadeSeconds);
        // Fading does not remove the splash, so it must stop taking touches or it would block the
        // instructions page under it.
        picture->takesPointer = false;
    }
    const auto& model = Config::Instance->ConfigModel;
    if (model && !model->portal->instructions->isActive) OnClickNext();
}

void OnboardingScreen::OnClickNext() {
    HideScreen.Invoke();
    if (Next.HasHandlers()) Next.Invoke();
}

}  // namespace kestro::Portal
