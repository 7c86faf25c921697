/*
 * Sets up the hunt's image cache. Awake claims the shared Instance if it is free, and Start
 * empties the static texture map and hooks the cache check to the configuration's ConfigReady
 * event. The configuration must already have its Instance by then, or the check is never hooked.
 */
#include "kestro/images/gameday_image_downloader.h"

#include "kestro/net/program_config.h"
#include "kestro/platform/engine/log.h"

namespace kestro::GamedayProgram {

void ImageDownloader::Awake() {
    if (!Instance) Instance = this;
}

void ImageDownloader::Start() {
    UltimateHeadshotLookup = {};
    if (!Config::Instance) {
        engine::LogError(
            "ImageDownloader found no GamedayProgram Config in the scene; the image cache is never checked");
        return;
    }
    Config::Instance->ConfigReady.AddEarly(*this, [this] { OnConfigReady(); });
}

void ImageDownloader::OnConfigReady() {
    // Read when the event fires rather than in Start, so the check uses the configuration as it
    // stands at that moment.
    const auto& global = Config::Instance->ConfigModel.global;
    CheckCache(global.useCache, global.crc);
}

}  // namespace kestro::GamedayProgram
