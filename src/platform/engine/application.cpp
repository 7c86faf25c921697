/*
 * Records URL and quit requests in public members, then raises the matching event; opening or
 * quitting is left to the handlers.
 */
#include "kestro/platform/engine/application.h"

#include "kestro/platform/engine/log.h"

namespace kestro::engine {

DesktopApplication::DesktopApplication(std::filesystem::path dataDirectory, std::filesystem::path packagedDirectory,
                                       int screenWidth, int screenHeight, bool android)
    : data_(std::move(dataDirectory)), packaged_(std::move(packagedDirectory)), width_(screenWidth),
      height_(screenHeight), android_(android) {}

void DesktopApplication::OpenURL(const std::string& url) {
    // Recorded before the event, so a handler already finds the URL here.
    openedUrls.push_back(url);
    UrlOpened.Invoke(url);
}

void DesktopApplication::Quit() {
    quitRequested = true;
    QuitRequested.Invoke();
}

}  // namespace kestro::engine
