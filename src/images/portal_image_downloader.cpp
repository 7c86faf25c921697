#include "kestro/images/portal_image_downloader.h"

#include <string>
#include <vector>

#include "kestro/images/device_class.h"
#include "kestro/platform/engine/log.h"
#include "kestro/portal/document/config.h"
#include "kestro/portal/document/requested_images.h"
#include "kestro/portal/document/required_records.h"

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
    // Early, so the stored pictures are being decoded before any handler asks for them.
    Config::Instance->ConfigReady.AddEarly(*this, [this] { OnConfigReady(); });
    ReadAheadStored();
}

void ImageDownloader::OnConfigReady() {
    const auto& model = Config::Instance->ConfigModel;
    std::vector<std::string> urls;
    if (!model || !model->global) {
        engine::LogError("ImageDownloader: the portal configuration has no global record");
    } else {
        CheckCache(model->global->useCache, model->global->crc.value_or(""));
        if (!MissingRequiredRecord(*model))
            for (const RequestedImage& image : RequestedImages(*model->portal, DeviceClassName(CurrentDeviceClass())))
                urls.push_back(image.url);
    }
    // Also lets go, a frame later, of what was read ahead of the document and not taken.
    ReadAheadFromDisk(urls);
}

}  // namespace kestro::Portal
