#pragma once

#include "kestro/export.h"
#include "kestro/platform.h"

namespace kestro {

// Strings are copied when the platform is made.
struct DesktopOptions {
    const char* dataDirectory = "";      // made if missing; holds the key-value store
    const char* packagedDirectory = "";  // the module's own packaged files
    int screenWidth = 1080;
    int screenHeight = 1920;
    const char* caBundle = "";          // extra trusted CA certificates (PEM file), on top of the system store
    const char* jniClassPath = "";      // the host app's Java classes, for a JVM embedded in this process
    bool everyJavaClassExists = false;  // with no JVM, a recording host plays any host app
};

// Every platform kind with its desktop backend: SQLite store in the data directory, libcurl,
// FFmpeg, the simulated AR service and tracking kit, directory gallery and share sheet, and an
// embedded JVM or a recording Java host. Nothing is drawn.
class KESTRO_EXPORT DesktopPlatform final : public Platform {
public:
    explicit DesktopPlatform(const DesktopOptions& options);
    ~DesktopPlatform() override;
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    // False when the data directory or its store could not be opened (error() says why): then
    // make no module over it.
    bool ready() const;
    const char* error() const;

    engine::Services services() override;

private:
    struct Parts;
    Parts* parts_;  // owned
};

}  // namespace kestro
