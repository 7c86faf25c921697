#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestro/images/downloaded_picture.h"
#include "kestro/images/image_cache_rules.h"
#include "kestro/images/image_store.h"
#include "kestro/images/texture_budget.h"
#include "kestro/images/texture_lookup.h"
#include "kestro/net/kestro_web_request_cert.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/object.h"
#include "kestro/platform/engine/routine.h"
#include "kestro/platform/engine/worker_pool.h"
#include "kestro/platform/graphics/image_codec.h"
#include "kestro/platform/graphics/texture_compression.h"
#include "kestro/platform/http/http_client.h"
#include "kestro/platform/storage/files.h"

namespace kestro {

// The texture cache both downloaders share. `Downloader` supplies its fields (TotalImages,
// ImageDownloaded, isDownloadImageTiggred, AllImagesDownloaded, ImageDownloadingDone), its
// memory map through Lookup() and its ImageCacheRules as kRules.
template <class Downloader>
class ImageDownloaderBase : public engine::Component {
public:
    // Makes the image of `url` available: from memory, else from disk, else from the network.
    // Run it on the caller's own component, so it stops when that component goes away. A
    // download is decoded, stored and (in the hunt) compressed on a worker; the routine takes
    // the result up in a later frame step.
    // namedByPublicDocument: the address came from a document served from a public address.
    engine::Routine GetTexture2DFromURL(std::string url, bool namedByPublicDocument);

    // Starts decoding, on workers and side by side, every picture the store holds, before the
    // document that names them has arrived: on a warm launch the decodes run while the document
    // is fetched. The document's cache check keeps them only under an unchanged checksum, and
    // its ReadAheadFromDisk only those it names.
    void ReadAheadStored() {
        if (!storeUsable_) return;
        StartRoutine(ReadAheadListed(engine::StartWorkerJob([store = Store()] {
            return StoreListing{store.Checksum(), store.StoredFiles()};
        })));
    }

    // Starts decoding, on workers and side by side, the stored copies of images about to be
    // asked for. A disk hit still answers before its call returns; it waits for its decode
    // instead of running it, so a launch's disk hits cost about one decode, not the sum.
    // A decode no disk hit takes in this frame (these or those read ahead of the document) is
    // let go in the next, so an address the scene never asks for holds no picture.
    void ReadAheadFromDisk(const std::vector<std::string>& urls) {
        const ImageStore store = Store();
        for (const std::string& url : urls) {
            if (!storeUsable_ || url.empty() || Downloader::Lookup().contains(url)) continue;
            const std::filesystem::path path = store.FileOf(url);
            if (!readAhead_.contains(path) && store.Has(url)) readAhead_[path] = ReadAhead(path, DecodeLimits());
        }
        if (!readAhead_.empty() && !dropScheduled_) {
            dropScheduled_ = true;
            StartRoutine(DropUnclaimedReadAheads());
        }
    }

protected:
    void CheckCache(bool useCache, std::string_view crc) {
        documentArrived_ = true;
        // Pictures read ahead of the document belong to the checksum they were stored under.
        if (!useCache || listedChecksum_ != crc) readAhead_.clear();
        storeUsable_ = Store().ApplyCacheCheck(useCache, crc, Downloader::kRules.cacheCheckRemovesPopashot);
        if (!storeUsable_) readAhead_.clear();
    }

private:
    using Rules = ImageCacheRules;

    Downloader& self() { return static_cast<Downloader&>(*this); }
    static ImageStore Store() { return ImageStore(engine::Platform().application->dataDirectory()); }

    void Announce(const std::string& url) {
        if (self().ImageDownloadingDone.HasHandlers()) self().ImageDownloadingDone.Invoke(url);
    }

    // A stored file that does not decode counts as absent: it is fetched again.
    bool LoadFromDisk(const std::string& url) {
        if (!storeUsable_) return false;
        const ImageStore store = Store();
        auto ahead = readAhead_.extract(store.FileOf(url));
        if (!ahead && !store.Has(url)) return false;
        StoredPicture stored;
        if (ahead) {
            ahead.mapped()->Wait();
            stored = std::move(ahead.mapped()->result());
        }
        // A decode read ahead past the budget is tried again: the budget may have room now.
        if (!ahead || !stored.overBudget.empty()) stored = DecodeStored(store.FileOf(url), DecodeLimits());
        std::shared_ptr<engine::Texture> texture = std::move(stored.texture);
        const std::string& error = stored.error;
        if (!stored.overBudget.empty()) {
            // Kept on disk: a scene with room for it takes it from there.
            engine::LogError(OverBudgetLine(url, stored.overBudget));
            ++self().ImageDownloaded;
            CheckCompletion();
            return true;
        }
        // Removed here, not by the decode: a decode read ahead of the document may be
        // outlived by its file.
        if (!texture) store.Delete(url);
        if (!texture) {
            engine::LogWarning("Stored image of " + url + " is unreadable (" + error + "); downloading it again");
            return false;
        }
        Downloader::Lookup()[url] = texture;
        Announce(url);
        ++self().ImageDownloaded;
        engine::Log("Loaded from disk: " + url);
        if (Downloader::kRules.compressInMemory) StartRoutine(CompressInBackground(std::move(texture)));
        CheckCompletion();
        return true;
    }

    struct StoredPicture {
        std::shared_ptr<engine::Texture> texture;
        std::string error;
        std::string overBudget;
    };
    using ReadAheadJob = std::shared_ptr<engine::WorkerJob<StoredPicture>>;

    // Read on the main thread, for decodes on any.
    struct DecodeLimit {
        int maxSide;
        std::uint64_t budget;
    };
    static DecodeLimit DecodeLimits() { return {platform::DecodedSideLimit(), TextureBudget::Limit()}; }

    static StoredPicture DecodeStored(const std::filesystem::path& path, DecodeLimit limit) {
        StoredPicture picture;
        const auto bytes = platform::ReadFileBytes(path, &picture.error);
        if (!bytes) return picture;
        BudgetedPicture decoded = DecodeWithinBudget(*bytes, limit.maxSide, limit.budget);
        picture.texture = std::move(decoded.texture);
        picture.overBudget = std::move(decoded.overBudget);
        if (!picture.texture && picture.overBudget.empty())
            picture.error = "cannot decode " + path.string() + ": " + decoded.error;
        return picture;
    }

    static ReadAheadJob ReadAhead(std::filesystem::path path, DecodeLimit limit) {
        return engine::StartWorkerJob([path = std::move(path), limit] { return DecodeStored(path, limit); });
    }

    struct StoreListing {
        std::optional<std::string> checksum;
        std::vector<std::filesystem::path> files;
    };

    engine::Routine ReadAheadListed(std::shared_ptr<engine::WorkerJob<StoreListing>> listing) {
        co_await listing;
        // Once the document is in, it says what to read.
        if (documentArrived_ || !listing->result().checksum) co_return;
        listedChecksum_ = listing->result().checksum;
        for (auto& path : listing->result().files)
            if (!readAhead_.contains(path)) readAhead_[path] = ReadAhead(path, DecodeLimits());
    }

    engine::Routine DropUnclaimedReadAheads() {
        co_await engine::NextFrame{};
        readAhead_.clear();
        dropScheduled_ = false;
    }

    engine::Routine CompressInBackground(std::shared_ptr<engine::Texture> texture) {
        auto job = engine::StartWorkerJob([picture = std::shared_ptr<const engine::Texture>(texture)] {
            return platform::CompressedBlocks(*picture);
        });
        co_await job;
        texture->UseBlocks(std::move(job->result()));
    }

    void LogRequestError(const std::string& error, const std::string& url) const {
        engine::LogError(Downloader::kRules.errorLogNamesAddress ? error + "- " + url : error);
    }

    void CheckCompletion() {
        Downloader& d = self();
        if (d.ImageDownloaded + failed_ < d.TotalImages || d.isDownloadImageTiggred) return;
        d.isDownloadImageTiggred = true;
        if (d.AllImagesDownloaded.HasHandlers()) d.AllImagesDownloaded.Invoke();
        engine::Log("Downloaded All Images");
    }

    // Decodes read ahead, by file, each taken by the disk hit of its address.
    std::map<std::filesystem::path, ReadAheadJob> readAhead_;
    // The checksum of the store when ReadAheadStored listed it.
    std::optional<std::string> listedChecksum_;
    bool documentArrived_ = false;
    bool dropScheduled_ = false;
    // Off once the store could not be emptied for a new checksum: no image is read from it or
    // written to it in this launch.
    bool storeUsable_ = true;
    // Addresses whose disk copy a routine has taken on, so two downloads of one address store it once.
    std::set<std::string> storing_;
    // Downloads whose body was no picture: counted with the images, so waiting for all ends.
    int failed_ = 0;
};

template <class Downloader>
engine::Routine ImageDownloaderBase<Downloader>::GetTexture2DFromURL(std::string url, bool namedByPublicDocument) {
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
    platform::HttpRequestOptions requestOptions;
    requestOptions.url = url;
    requestOptions.kind = platform::BodyKind::Image;
    requestOptions.namedByPublicDocument = namedByPublicDocument;
    if (rules.checksCertificate) requestOptions.certificateHandler = KestroWebRequestCert::Handler();
    auto request = engine::Platform().http->Send(std::move(requestOptions));
    co_await request;
    if (!alive) co_return;
    if (!request->succeeded()) {
        LogRequestError(request->error(), request->url());
        // Refused by the local-address rule: a failed download that still ends the wait.
        if (request->errorKind() == platform::HttpErrorKind::LocalAddress) ++failed_;
        request.reset();
        CheckCompletion();
        co_return;
    }

    const ImageStore store = Store();
    const bool storesIt = storeUsable_ && storing_.insert(url).second;
    auto job = engine::StartWorkerJob(
        [request = std::shared_ptr<const platform::HttpRequest>(request), limit = DecodeLimits(),
         target = storesIt ? std::optional<ImageStore>(store) : std::nullopt, url, compress = rules.compressInMemory] {
            return DecodeDownloadedPicture(request->bytes(), limit.maxSide, limit.budget, target ? &*target : nullptr,
                                           url, compress);
        });
    co_await job;
    if (!alive) co_return;
    DownloadedPicture& picture = job->result();
    if (picture.stored) {
        co_await picture.stored;
        if (!alive) co_return;
        picture.storeError = picture.stored->result();
    }

    if (!picture.overBudget.empty()) {
        if (storesIt) storing_.erase(url);
        engine::LogError(OverBudgetLine(url, picture.overBudget));
        ++self().ImageDownloaded;
        request.reset();
        CheckCompletion();
        co_return;
    }
    if (!picture.texture) {
        // A body that is no picture is a failed download, not an image; it still ends its wait.
        if (storesIt) storing_.erase(url);
        LogRequestError("The response is not a picture: " + picture.error, request->url());
        ++failed_;
        request.reset();
        CheckCompletion();
        co_return;
    }
    engine::Log("Downloading Image" + url);
    picture.texture->wrapMode = engine::WrapMode::Clamp;
    // A picture that arrived whole is shown and counted even when its disk copy failed.
    if (!picture.storeError.empty())
        engine::LogError("Not stored, so downloaded again next launch: " + picture.storeError);

    if (lookup.contains(url)) {
        Announce(url);
    } else {
        lookup[url] = std::move(picture.texture);
        Announce(url);
        ++self().ImageDownloaded;
    }
    request.reset();
    CheckCompletion();
}

}  // namespace kestro
