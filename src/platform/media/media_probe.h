#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/media/media_fetcher.h"

namespace engine {

struct MediaInfo {
    bool ok = false;
    std::string error;  // why the media could not be opened
    int width = 0;      // 0 when there is no video stream
    int height = 0;
    double duration = 0.0;  // seconds
    bool hasAudio = false;
};

// Opens and probes media off the main thread: an https address, or one of the module's packaged
// files (see ClassifyMediaAddress).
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
    std::string caFile;         // CA certificates trusted for https media on top of the system store
    int ioTimeoutSeconds = 10;  // a fetch not done by then is abandoned: a dead server cannot hang a prepare
    std::filesystem::path packagedFolder;  // the module's packaged files, the only local files played
    // Shared by the probe and the decoders of a launch, so each clip is fetched once; made from
    // caFile when null.
    std::shared_ptr<MediaFetcher> fetcher;
};

// The options with a fetcher of their own when they name none.
inline MediaProbeOptions SharingFetches(MediaProbeOptions options) {
    if (!options.fetcher) options.fetcher = MakeMediaFetcher(options.caFile);
    return options;
}

// FFmpeg (libavformat) over the media address rules (MediaInput).
std::unique_ptr<MediaProbe> MakeFfmpegMediaProbe(MediaProbeOptions options = {});

}  // namespace engine
