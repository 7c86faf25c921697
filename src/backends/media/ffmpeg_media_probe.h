#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "kestro/backends/media/media_fetcher.h"
#include "kestro/platform/media/media_probe.h"

namespace kestro::backends::media {

struct MediaProbeOptions {
    std::string caFile;                    // CA certificates trusted for https media on top of the system store
    int ioTimeoutSeconds = 10;             // a fetch not done by then is abandoned: a dead server cannot hang a prepare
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
std::unique_ptr<platform::MediaProbe> MakeFfmpegMediaProbe(MediaProbeOptions options = {});

}  // namespace kestro::backends::media
