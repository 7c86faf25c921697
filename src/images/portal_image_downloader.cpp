/*
 * Registers the portal scene's image downloader and runs its cache check when the configuration is
 * announced.
 */
#include "images/portal_image_downloader.h"

#include "platform/engine/log.h"
#include "portal/document/config.h"

namespace kestro::Portal {

void ImageDownloader::Awake() {
    // The first instance to wake takes the slot; a later one does not replace it.
    if (!Instance) Instance = this;
}

void ImageDownloader::Start() {
    SeverAssets = {};
    if (!Config::Instance) {
        engine::LogError("ImageDownloader found no Portal Config in the scene; the image cache is never checked");
        return;
    }
    Config::Instance->ConfigReady.Add(*this, [this] { OnConfigReady(); });
}

void ImageDownloader::OnConfigReady() {
    const auto& model = Config::Instance->ConfigModel;
    // Both pointers are dereferenced below, so either one being null ends the check here.
    if (!model || !model->global) {
        engine::LogError("ImageDownloader: the portal configuration has no global record");
        return;
    }
    CheckCache(model->global->useCache, model->global->crc.value_or(""));
}

}  // namespace kestro::Portal
