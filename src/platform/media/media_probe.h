#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace kestro::platform {

struct MediaInfo {
    bool ok = false;
    std::string error;  // why the media could not be opened
    int width = 0;      // 0 when there is no video stream
    int height = 0;
    double duration = 0.0;  // seconds
    bool hasAudio = false;
};

// Opens and probes media off the main thread: an https address, or one of the module's packaged
// files (see ClassifyMediaAddress). namedByPublicDocument: the address came from a document
// served from a public address (HttpRequestOptions::namedByPublicDocument).
class MediaProbe {
public:
    virtual ~MediaProbe() = default;
    class Pending {
    public:
        virtual ~Pending() = default;
        // Non-blocking: true once the probe has finished; then info() is final.
        virtual bool ready() const = 0;
        virtual const MediaInfo& info() const = 0;
    };
    virtual std::shared_ptr<Pending> Probe(const std::string& url, bool namedByPublicDocument) = 0;
    // Probes started and not yet finished.
    virtual int Outstanding() const { return 0; }
};

}  // namespace kestro::platform
