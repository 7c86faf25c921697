/*
 * Fetches the asset package in a routine that waits first for the download and then for a worker
 * to inflate it. Registering, publishing the package, raising the event and raising the image
 * count follow in that order. A failed download or an unreadable package ends the routine after
 * logging, with no event and no count.
 */
#include "kestro/images/gameday_asset_bundle_manager.h"

#include <utility>

#include "kestro/images/gameday_image_downloader.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/worker_pool.h"
#include "kestro/platform/http/http_client.h"

namespace kestro {

void GamedayAssetBundleManager::Awake() {
    if (!Instance) Instance = this;
}

void GamedayAssetBundleManager::StartAssetBundleDownload() {
    AssetPackage::UnloadAll(true);
    StartRoutine(DownloadAssetBundle());
}

engine::Routine GamedayAssetBundleManager::DownloadAssetBundle() {
    platform::HttpRequestOptions requestOptions;
    requestOptions.url = AssetBundleUrl;
    requestOptions.kind = platform::BodyKind::Image;  // a package of pictures: the picture limit
    auto request = engine::Platform().http->Send(std::move(requestOptions));
    co_await request;

    AssetPackage::LoadResult loaded;
    if (request->succeeded()) {
        // Inflating a package is heavy: a worker does it.
        auto inflated = engine::StartWorkerJob(
            [request = std::shared_ptr<const platform::HttpRequest>(request), limits = PackageLimits::FromSettings()] {
                return AssetPackage::Inflate(request->bytes(), limits);
            });
        co_await inflated;
        loaded = AssetPackage::Register(std::move(inflated->result()));
    } else {
        loaded.error = request->error();
    }
    // Lets go of the request before the event's handlers run, as its body is no longer needed.
    request.reset();
    if (!loaded.error.empty()) {
        engine::LogError(loaded.error);
        // Depends on the wording of AssetPackage::Register. If two downloads of one package
        // overlap, the second gets this error along with the package the first registered, and
        // carries on with it.
        if (loaded.error.find("already loaded") == std::string::npos) co_return;
    }
    GameDayAssetBundle = std::move(loaded.bundle);
    if (AssetbundleDownloadComplete.HasHandlers()) AssetbundleDownloadComplete.Invoke();
    // Raised after the event, so handlers of AssetbundleDownloadComplete still see the old count.
    if (GamedayProgram::ImageDownloader::Instance) ++GamedayProgram::ImageDownloader::Instance->ImageDownloaded;
}

}  // namespace kestro
