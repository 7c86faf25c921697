#pragma once

#include <memory>
#include <string>

namespace engine {

struct MediaInfo {
    bool ok = false;
    std::string error;  // why the media could not be opened
    int width = 0;      // 0 when there is no video stream
    int height = 0;
    double duration = 0.0;  // seconds
    bool hasAudio = false;
};

// Opens and probes media (a file path, file:// or https:// address) off the main thread.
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
    virtual std::shared_ptr<Pending> Probe(const std::string& url) = 0;
    // Probes started and not yet finished.
    virtual int Outstanding() const { return 0; }
};

struct MediaProbeOptions {
    std::string caFile;        // trusted CA certificates for https media (system store otherwise)
    int ioTimeoutSeconds = 10;  // a dead server cannot hang a prepare forever
};

// FFmpeg (libavformat): certificates are verified for https media.
std::unique_ptr<MediaProbe> MakeFfmpegMediaProbe(MediaProbeOptions options = {});

}  // namespace engine
