#include "kestro/backends/media/media_fetcher.h"

#include <future>

#include "kestro/backends/http/curl_http_client.h"
#include "kestro/platform/engine/settings.h"

namespace kestro::backends::media {

using platform::HttpClient;
using platform::HttpErrorKind;
using platform::HttpResponse;

namespace {

MediaFetcher::Result Cancelled() { return {nullptr, "cancelled", HttpErrorKind::Aborted}; }
constexpr auto kPollInterval = std::chrono::milliseconds(2);
constexpr std::size_t kDefaultKeptBytes = std::size_t{256} << 20;

std::size_t KeptBytesLimit() {
    return static_cast<std::size_t>(
        engine::Settings::Current().GetWholeNumber(engine::setting::kMaxKeptVideoBytes, kDefaultKeptBytes));
}

}  // namespace

MediaFetcher::MediaFetcher(HttpClient& client, std::size_t keptBytesLimit)
    : client_(client), keptLimit_(keptBytesLimit) {}

MediaFetcher::MediaFetcher(std::unique_ptr<HttpClient> client, std::size_t keptBytesLimit)
    : own_(std::move(client)), client_(*own_), keptLimit_(keptBytesLimit) {}

MediaFetcher::Result MediaFetcher::Transfer(const std::string& url, bool namedByPublicDocument,
                                            std::chrono::milliseconds timeout, const std::function<bool()>& cancelled) {
    platform::HttpRequestOptions get;
    get.url = url;
    get.kind = platform::BodyKind::Video;
    // A clip leads to no further requests of its origin.
    get.opensConnectionsAhead = false;
    get.namedByPublicDocument = namedByPublicDocument;
    auto answer = std::make_shared<std::promise<HttpResponse>>();
    std::future<HttpResponse> answered = answer->get_future();
    const auto request = client_.SendFromWorker(
        std::move(get), [answer](HttpResponse response) { answer->set_value(std::move(response)); });
    ++transfers_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (answered.wait_for(kPollInterval) != std::future_status::ready) {
        const bool stop = cancelled && cancelled();
        if (!stop && std::chrono::steady_clock::now() < deadline) continue;
        request->Cancel();
        if (stop) return Cancelled();
        return {nullptr, "no complete answer within " + std::to_string(timeout.count() / 1000) + " s",
                HttpErrorKind::TimedOut};
    }
    HttpResponse response = answered.get();
    if (response.result != platform::HttpResult::Success)
        return {nullptr, std::move(response.error), response.errorKind, response.publicOrigin};
    return {
        std::make_shared<const MediaBytes>(std::move(response.body)), {}, HttpErrorKind::None, response.publicOrigin};
}

MediaFetcher::Result MediaFetcher::Fetch(const std::string& url, bool keep, bool namedByPublicDocument,
                                         std::chrono::milliseconds timeout, const std::function<bool()>& cancelled) {
    if (!keep) return Transfer(url, namedByPublicDocument, timeout, cancelled);
    // Kept apart by where the address came from: bytes fetched for a local document's address
    // never answer the same address named by a public one.
    const std::string key = (namedByPublicDocument ? "named by a public document: " : "") + url;
    for (;;) {
        std::promise<Result> promise;
        std::shared_future<Result> future;
        bool owner = false;
        {
            std::lock_guard lock(keptMutex_);
            auto it = kept_.find(key);
            if (it == kept_.end()) {
                future = promise.get_future().share();
                kept_.emplace(key, future);
                keptOrder_.push_back(key);
                owner = true;
            } else {
                future = it->second;
            }
        }
        if (owner) {
            Result result = Transfer(url, namedByPublicDocument, timeout, cancelled);
            Keep(key, result);
            promise.set_value(result);
            return result;
        }
        // Another thread is fetching the same clip: wait for its bytes.
        while (future.wait_for(kPollInterval) != std::future_status::ready)
            if (cancelled && cancelled()) return Cancelled();
        Result result = future.get();
        if (result.errorKind != HttpErrorKind::Aborted) return result;
    }
}

// Failures are not kept (a later prepare tries again); past the limit the oldest clips that
// nobody reads any more are let go, and a clip that would still take the clips in use past it
// fails instead of being held.
void MediaFetcher::Keep(const std::string& key, Result& result) {
    std::lock_guard lock(keptMutex_);
    const auto forget = [&] {
        kept_.erase(key);
        std::erase(keptOrder_, key);
    };
    if (!result.bytes) {
        forget();
        return;
    }
    // Clips still being fetched by another thread have no bytes yet and are left alone.
    const auto ready = [](const std::shared_future<Result>& future) {
        return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    const std::size_t own = result.bytes->size();
    std::size_t total = own;  // this clip's future is not ready yet
    for (const auto& [address, future] : kept_)
        if (address != key && ready(future) && future.get().bytes) total += future.get().bytes->size();
    for (auto it = keptOrder_.begin(); total > keptLimit_ && it != keptOrder_.end();) {
        const auto entry = kept_.find(*it);
        // Held by the kept future and by a reader: still in use.
        if (*it == key || !ready(entry->second) || entry->second.get().bytes.use_count() > 1) {
            ++it;
            continue;
        }
        const auto& bytes = entry->second.get().bytes;
        total -= bytes->size();
        kept_.erase(entry);
        it = keptOrder_.erase(it);
    }
    if (total <= keptLimit_) return;
    forget();
    result = {nullptr,
              "the clip's " + std::to_string(own) + " bytes would take the clips in memory to " +
                  std::to_string(total) + " bytes, past their limit of " + std::to_string(keptLimit_) + " (" +
                  engine::setting::kMaxKeptVideoBytes + ")",
              HttpErrorKind::BodyLimit};
}

std::shared_ptr<MediaFetcher> MakeMediaFetcher(HttpClient& client) {
    return std::make_shared<MediaFetcher>(client, KeptBytesLimit());
}

std::shared_ptr<MediaFetcher> MakeMediaFetcher(const std::string& caBundlePath) {
    platform::HttpClientOptions options;
    options.caBundlePath = caBundlePath;
    options.logs = false;  // never polled: refusals show in the media's own errors
    return std::make_shared<MediaFetcher>(backends::http::MakeCurlHttpClient(std::move(options)), KeptBytesLimit());
}

}  // namespace kestro::backends::media
