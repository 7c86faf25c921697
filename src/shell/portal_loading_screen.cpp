/*
 * Sets the panel's texts and, after a fixed delay, fades the warning to full alpha over half a
 * second; the delay alone triggers it, with no measurement of the connection.
 */
#include "kestro/shell/portal_loading_screen.h"

#include "kestro/platform/engine/tween.h"

namespace kestro::Portal {

void LoadingScreen::Start() {
    if (loading) loading->text = "Loading...";
    if (internetWarning)
        internetWarning->text = "Slow or no internet connection. Please, check your internet settings.";
    Invoke("ShowInternetWarningMessage", 4.0, [this] { ShowInternetWarningMessage(); });
}

void LoadingScreen::ShowInternetWarningMessage() {
    if (internetWarning) engine::FadeText(*internetWarning, 1.0f, 0.5);
}

}  // namespace kestro::Portal
