#pragma once

#include <string>

#include "kestro/images/gameday_server_load_image.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/shell/game_screen.h"

namespace kestro::GamedayProgram {

// The screen over the camera view while the hunt starts: a loading panel with its indicator,
// the splash picture on top and the instructions picture beneath it. Once started, timers
// remove the loading panel and then the splash; the Next control dismisses the rest.
class Onboarding : public GameScreen {
public:
    ServerLoadImage* splash = nullptr;
    ServerLoadImage* instructions = nullptr;
    engine::CanvasGroup* loadingCg = nullptr;
    engine::Image* loadingIndicator = nullptr;
    engine::Text* warningMessage = nullptr;
    engine::Text* ssoWarningMessage = nullptr;
    bool is25 = false;
    bool is50 = false;
    bool is75 = false;
    bool is100 = false;

    static constexpr double kWarningDelay = 10.0;
    static constexpr double kStepDelay = 2.0;
    static constexpr double kFade = 0.25;
    static constexpr double kIndicatorTween = 0.15;

    void OnEnable() override;
    void Update() override;

    void StartOnboarding();
    void OnClickNext();
    void HideLoading();
    void DelayedHideLoading();
    void HideSplash();
    void ShowWarningMessage();
    void ShowSSOWaarningMessage(const std::string& message);
    void OnImageDownloadingDone(engine::RawImage& rawImage, const std::string& url);

private:
    bool activated_ = false;
};

}  // namespace kestro::GamedayProgram
