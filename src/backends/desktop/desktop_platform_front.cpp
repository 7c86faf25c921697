/*
 * Wraps the desktop platform behind a plain interface of C strings and a hidden Parts struct.
 * Construction opens the store first and builds the platform only if that worked, so ready() and
 * error() tell the caller how it went.
 */
#include "kestro/desktop_platform.h"

#include <memory>
#include <string>

#include "kestro/backends/desktop/desktop_platform.h"

namespace kestro {
namespace {

// Building a std::string from a null pointer is undefined, so an option left null becomes empty
// text.
std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

struct DesktopPlatform::Parts {
    std::string error;
    std::unique_ptr<backends::desktop::DesktopPlatform> platform;
};

DesktopPlatform::DesktopPlatform(const DesktopOptions& options) : parts_(new Parts) {
    backends::desktop::DesktopPlatformOptions desktop;
    desktop.dataDirectory = Text(options.dataDirectory);
    desktop.packagedDirectory = Text(options.packagedDirectory);
    desktop.screenWidth = options.screenWidth;
    desktop.screenHeight = options.screenHeight;
    desktop.caBundle = Text(options.caBundle);
    desktop.jniClassPath = Text(options.jniClassPath);
    desktop.everyJavaClassExists = options.everyJavaClassExists;
    // Stops before OpenStore, leaving platform null, so ready() is false and error() returns this
    // text.
    if (desktop.dataDirectory.empty()) {
        parts_->error = "the desktop platform needs a data directory";
        return;
    }
    auto store = backends::desktop::DesktopPlatform::OpenStore(desktop.dataDirectory, &parts_->error);
    if (store) parts_->platform = std::make_unique<backends::desktop::DesktopPlatform>(desktop, std::move(store));
}

DesktopPlatform::~DesktopPlatform() { delete parts_; }

bool DesktopPlatform::ready() const { return parts_->platform != nullptr; }
const char* DesktopPlatform::error() const { return parts_->error.c_str(); }

// Without a platform the caller gets a default-made Services, so check ready() first.
engine::Services DesktopPlatform::services() {
    return parts_->platform ? parts_->platform->services() : engine::Services{};
}

}  // namespace kestro
