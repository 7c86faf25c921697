#include "kestro/backends/media/media_fetcher.h"

#include <thread>

#include "kestro/backends/http/curl_http_client.h"
#include "kestro/platform/engine/settings.h"

namespace kestro::engine {
namespace {

MediaFetcher::Result Cancelled() { return {nullptr, "cancelled", HttpErrorKind::Aborted}; }
constexpr auto kPollInterval = std::chrono::milliseconds(2);
constexpr std::size_t kDefaultKeptBytes = std::size_t{256} << 20;

}  // namespace

MediaFetcher::MediaFetcher(HttpClientOptions options, std::size_t keptBytesLimit)
    : client_(MakeCurlHttpClient(std::move(options))), keptLimit_(keptBytesLimit) {}

int MediaFetcher::transfers() const {
    std::lock_guard lock(clientMutex_);
    return transfers_;
}

MediaFetcher::Result MediaFetcher::Transfer(const std::string& url, std::chrono::milliseconds timeout,
                                            const std::function<bool()>& cancelled) {
    std::shared_ptr<HttpRequest> request;
    {
        std::lock_guard lock(clientMutex_);
        HttpRequestOptions get;
        get.url = url;
        get.kind = BodyKind::Video;
        request = client_->Send(std::move(get));
        ++transfers_;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(clientMutex_);
            client_->Poll();
            if (request->isDone()) {
                if (!request->succeeded()) return {nullptr, request->error(), request->errorKind()};
                return {std::make_shared<const MediaBytes>(request->bytes()), {}};
            }
            const bool stop = cancelled && cancelled();
            if (stop || std::chrono::steady_clock::now() >= deadline) {
                request->Abort();
                if (stop) return Cancelled();
                return {nullptr, "no complete answer within " + std::to_string(timeout.count() / 1000) + " s",
                        HttpErrorKind::TimedOut};
            }
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

MediaFetcher::Result MediaFetcher::Fetch(const std::string& url, bool keep, std::chrono::milliseconds timeout,
                                         const std::function<bool()>& cancelled) {
    if (!keep) return Transfer(url, timeout, cancelled);
    for (;;) {
        std::promise<Result> promise;
        std::shared_future<Result> future;
        bool owner = false;
        {
            std::lock_guard lock(keptMutex_);
            auto it = kept_.find(url);
            if (it == kept_.end()) {
                future = promise.get_future().share();
                kept_.emplace(url, future);
                keptOrder_.push_back(url);
                owner = true;
            } else {
                future = it->second;
            }
        }
        if (owner) {
            Result result = Transfer(url, timeout, cancelled);
            Keep(url, result);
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
void MediaFetcher::Keep(const std::string& url, Result& result) {
    std::lock_guard lock(keptMutex_);
    const auto forget = [&] {
        kept_.erase(url);
        std::erase(keptOrder_, url);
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
        if (address != url && ready(future) && future.get().bytes) total += future.get().bytes->size();
    for (auto it = keptOrder_.begin(); total > keptLimit_ && it != keptOrder_.end();) {
        const auto entry = kept_.find(*it);
        // Held by the kept future and by a reader: still in use.
        if (*it == url || !ready(entry->second) || entry->second.get().bytes.use_count() > 1) {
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
                  setting::kMaxKeptVideoBytes + ")",
              HttpErrorKind::BodyLimit};
}

std::shared_ptr<MediaFetcher> MakeMediaFetcher(const std::string& caBundlePath) {
    HttpClientOptions options;
    options.caBundlePath = caBundlePath;
    options.logs = false;  // polled on the media threads
    const auto limit = Settings::Current().GetWholeNumber(setting::kMaxKeptVideoBytes, kDefaultKeptBytes);
    return std::make_shared<MediaFetcher>(std::move(options), static_cast<std::size_t>(limit));
}

}  // namespace kestro::engine
