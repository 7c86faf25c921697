/*
 * Puts the requests to the host, its directories and its screen size behind an abstract interface,
 * with a desktop implementation that answers from plain members. The constructor's values are
 * returned until a setter replaces the screen size or the platform flag. Requests change only the
 * public records and counters, and the two events tell a host about URLs and quitting as they are
 * asked for.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kestro/platform/engine/event.h"

namespace kestro::engine {

// What the module asks of the application it runs in. The desktop implementation records
// every request so hosts and tests can read them back.
class Application {
public:
    virtual ~Application() = default;

    virtual void OpenURL(const std::string& url) = 0;
    virtual void Quit() = 0;
    virtual bool isAndroid() const = 0;
    virtual std::filesystem::path dataDirectory() const = 0;
    virtual std::filesystem::path packagedDirectory() const = 0;
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;
    virtual void ReleaseUnusedAssets() = 0;
    virtual void CollectGarbage() = 0;
};

class DesktopApplication : public Application {
public:
    DesktopApplication(std::filesystem::path dataDirectory, std::filesystem::path packagedDirectory,
                       int screenWidth = 1080, int screenHeight = 1920, bool android = true);

    void OpenURL(const std::string& url) override;
    void Quit() override;
    bool isAndroid() const override { return android_; }
    std::filesystem::path dataDirectory() const override { return data_; }
    std::filesystem::path packagedDirectory() const override { return packaged_; }
    int screenWidth() const override { return width_; }
    int screenHeight() const override { return height_; }
    // Frees nothing; the count only shows that the request was made.
    void ReleaseUnusedAssets() override { ++unloadRequests; }
    void CollectGarbage() override { ++collectRequests; }

    // The engine reads the size anew at each pointer step, so a change counts from the next Tick.
    void SetScreenSize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    void SetAndroid(bool value) { android_ = value; }

    std::vector<std::string> openedUrls;
    bool quitRequested = false;
    int unloadRequests = 0;
    int collectRequests = 0;
    // Raised inside OpenURL, on the caller's thread.
    Event<const std::string&> UrlOpened;
    Event<> QuitRequested;

private:
    std::filesystem::path data_;
    std::filesystem::path packaged_;
    int width_;
    int height_;
    bool android_;
};

}  // namespace kestro::engine
