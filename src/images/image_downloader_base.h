#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "images/image_cache_rules.h"
#include "images/image_store.h"
#include "images/texture_lookup.h"
#include "net/kestro_web_request_cert.h"
#include "platform/engine/application.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/http/http_client.h"

// The texture cache both downloaders share. `Downloader` supplies its fields (TotalImages,
// ImageDownloaded, isDownloadImageTiggred, AllImagesDownloaded, ImageDownloadingDone), its
// memory map through Lookup() and its ImageCacheRules as kRules.
template <class Downloader>
class ImageDownloaderBase : public engine::Component {
public:
    // Makes the image of `url` available: from memory, else from disk, else from the network.
    // Run it on the caller's own component, so it stops when that component goes away.
    engine::Routine GetTexture2DFromURL(std::string url);

protected:
    void CheckCache(bool useCache, std::string_view crc) const {
        Store().ApplyCacheCheck(useCache, crc, Downloader::kRules.cacheCheckRemovesPopashot);
    }

private:
    using Rules = ImageCacheRules;

    Downloader& self() { return static_cast<Downloader&>(*this); }
    static ImageStore Store() { return ImageStore(engine::Platform().application->persistentDataPath()); }

    void Announce(const std::string& url) {
        if (self().ImageDownloadingDone.HasHandlers()) self().ImageDownloadingDone.Invoke(url);
    }

    // A stored file that does not decode counts as absent: it is fetched again.
    bool LoadFromDisk(const std::string& url) {
        const ImageStore store = Store();
        if (!store.Has(url)) return false;
        std::string error;
        auto texture = store.Load(url, &error);
        if (!texture) {
            engine::LogWarning("Stored image of " + url + " is unreadable (" + error + "); downloading it again");
            return false;
        }
        Downloader::Lookup()[url] = std::move(texture);
        Announce(url);
        ++self().ImageDownloaded;
        engine::Log("Loaded from disk: " + url);
        CheckCompletion();
        return true;
    }

    void LogRequestError(const std::string& error, const std::string& url) const {
        engine::LogError(Downloader::kRules.errorLogNamesAddress ? error + "- " + url : error);
    }

    bool SaveToDisk(const std::string& url, engine::Texture& texture) const {
        const ImageStore store = Store();
        store.Delete(url);
        std::string error;
        if (!store.Save(url, texture, &error)) {
            engine::LogError(error);
            return false;
        }
        if (Downloader::kRules.compressInMemory) texture.Compress();
        return true;
    }

    void CheckCompletion() {
        Downloader& d = self();
        if (d.ImageDownloaded < d.TotalImages || d.isDownloadImageTiggred) return;
        d.isDownloadImageTiggred = true;
        if (d.AllImagesDownloaded.HasHandlers()) d.AllImagesDownloaded.Invoke();
        engine::Log("Downloaded All Images");
    }
};

template <class Downloader>
engine::Routine ImageDownloaderBase<Downloader>::GetTexture2DFromURL(std::string url) {
    constexpr const Rules& rules = Downloader::kRules;
    // The routine runs on another component; stop if the downloader itself is gone.
    const engine::Ref<Downloader> alive(&self());
    TextureLookup& lookup = Downloader::Lookup();

    if (url.empty()) {
        co_await engine::NextFrame{};
        if (!alive) co_return;
    }
    engine::Log(url + (lookup.contains(url) ? "True" : "False"));
    if (lookup.contains(url) || (url.empty() && rules.emptyAddress == Rules::EmptyAddress::AnnounceWithoutRequest)) {
        Announce(url);
        co_return;
    }
    if (LoadFromDisk(url)) co_return;
    if (url.empty()) {
        co_await engine::NextFrame{};
        if (!alive) co_return;
    }

    engine::Log(url);
    engine::HttpRequestOptions requestOptions;
    requestOptions.url = url;
    requestOptions.kind = engine::BodyKind::Image;
    if (rules.checksCertificate) requestOptions.certificateHandler = KestroWebRequestCert::Handler();
    auto request = engine::Platform().http->Send(std::move(requestOptions));
    co_await request;
    if (!alive) co_return;

    std::string decodeError;
    std::shared_ptr<engine::Texture> texture = request->succeeded() ? request->texture(&decodeError) : nullptr;
    if (!texture) {
        // A body that is no picture is a failed download, not an image.
        LogRequestError(request->succeeded() ? "The response is not a picture: " + decodeError : request->error(),
                        request->url());
        request.reset();
        CheckCompletion();
        co_return;
    }
    engine::Log("Downloading Image" + url);
    texture->wrapMode = engine::WrapMode::Clamp;

    if (lookup.contains(url)) {
        Announce(url);
    } else if (rules.successOrder == Rules::SuccessOrder::StoreThenPublish) {
        if (!SaveToDisk(url, *texture)) co_return;
        lookup[url] = texture;
        Announce(url);
        ++self().ImageDownloaded;
    } else {
        lookup[url] = texture;
        Announce(url);
        if (!SaveToDisk(url, *texture)) co_return;
        ++self().ImageDownloaded;
    }
    request.reset();
    CheckCompletion();
}
