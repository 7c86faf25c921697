/*
 * Answers the scene's buttons and the exit. The open button plays a short press and then goes on
 * to OnClickGeneratePortal, which swaps the screens, ends the plane search and has the portal
 * placed; the tour and sponsor buttons open pages named by the configuration. Back reports the
 * page end and quits.
 */
#include "kestro/analytics/native_analytics.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/tween.h"
#include "kestro/platform/media/media_address.h"
#include "kestro/portal/document/config.h"
#include "kestro/portal/portal_mediator.h"
#include "kestro/portal/skydome.h"

namespace kestro::Portal {
namespace {

// Counted from 0, so the moving part is the button's third child.
constexpr int kOpenButtonMovingPart = 2;
constexpr float kOpenButtonPressedHeight = 0.1f;
constexpr double kOpenButtonPressSeconds = 0.25;

// Null until a configuration has been stored. The pointer leads into Config's own model, so use it
// at once and do not keep it.
const Portal::portal* PortalConfig() {
    if (!Config::Instance || !Config::Instance->ConfigModel) return nullptr;
    return &*Config::Instance->ConfigModel->portal;
}

}  // namespace

void PortalMediator::OnOpenPortalButtonClick() {
    engine::Transform* movingPart = openPortalButton->transform().GetChild(kOpenButtonMovingPart);
    if (!movingPart) {
        engine::LogError("The open-portal button needs three parts; generating the portal at once");
        OnClickGeneratePortal();
        return;
    }
    engine::MoveLocalY(*movingPart, kOpenButtonPressedHeight, kOpenButtonPressSeconds).OnComplete(*this, [this] {
        openPortalButton->SetActive(false);
        OnClickGeneratePortal();
    });
}

void PortalMediator::OnClickGeneratePortal() {
    const Portal::portal* config = PortalConfig();
    // Leaving before any screen is touched keeps the generate screen up, rather than hiding it
    // with no portal to follow.
    if (!config) return;
    aRPlaneManager->SetTrackablesActive(false);
    generatePortal->HideScreen.Invoke();
    captureSection->ShowScreen.Invoke();
    walkThroughText->gameObject().SetActive(true);
    bookATour->gameObject().SetActive(false);
    // Hiding the planes above does not end the search; this does, so that new plane changes stop
    // coming in.
    portalController->StopPlaneTracking();
    portalController->PlacePlanelessPortal();
    // Without a dome video the background audio stays silent too.
    if (!config->isSkydomeVideo) return;
    if (Skydome::Instance) Skydome::Instance->PlaySkydomeVideo.Invoke();
    if (bgAudio) bgAudio->Play();
}

void PortalMediator::OnClickBookATour() {
    const Portal::portal* config = PortalConfig();
    const std::string cta = config ? config->bookATour->cta.value_or("") : "";
    if (!cta.empty()) platform::OpenDocumentPage(cta);
}

void PortalMediator::OnClickSponsor() {
    if (const Portal::portal* config = PortalConfig()) platform::OpenDocumentPage(config->sponsor->cta.value_or(""));
}

void PortalMediator::Back() {
    // The page end is reported before the application is asked to quit.
    if (NativeAnalytics::Instance) NativeAnalytics::Instance->PageEnd(NativeAnalytics::Instance->SESSION_KEY);
    engine::Platform().application->Quit();
    exitKestro();
}

void PortalMediator::exitKestro() {
    engine::Log("Calling Exit Kestro");
    QuitThroughHostDispatcher();
}

}  // namespace kestro::Portal
