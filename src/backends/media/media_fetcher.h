#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kestro/platform/http/http_client.h"

namespace kestro::backends::media {

using MediaBytes = std::vector<std::uint8_t>;

// Fetches remote media through the module's HTTP client (the platform's, when the engine runs),
// so media has the same address rules, limits, certificate checks and trust store as every other
// request, and is reported and logged like them. Called from media worker threads; each call
// blocks its thread until the body is in, the time is up or the caller cancels; the answer
// needs no engine frame (HttpClient::SendFromWorker). A clip's own bytes are kept for the
// launch, so the probe and every later decoder of that clip read them without another transfer.
class MediaFetcher {
public:
    // Over a client that outlives the fetcher.
    MediaFetcher(platform::HttpClient& client, std::size_t keptBytesLimit);
    // Over a client of its own, for a caller with no platform (the validator, a benchmark).
    MediaFetcher(std::unique_ptr<platform::HttpClient> client, std::size_t keptBytesLimit);

    struct Result {
        std::shared_ptr<const MediaBytes> bytes;  // null on failure
        std::string error;
        platform::HttpErrorKind errorKind = platform::HttpErrorKind::None;  // Aborted when the caller cancelled
        bool publicOrigin = false;                                          // HttpRequest::publicOrigin of the transfer
    };
    // keep: the bytes are kept for later fetches of the same address (a clip; not the parts of
    // a playlist, which may change). namedByPublicDocument: see HttpRequestOptions.
    Result Fetch(const std::string& url, bool keep, bool namedByPublicDocument, std::chrono::milliseconds timeout,
                 const std::function<bool()>& cancelled);

    // Transfers started so far.
    int transfers() const { return transfers_.load(); }

private:
    Result Transfer(const std::string& url, bool namedByPublicDocument, std::chrono::milliseconds timeout,
                    const std::function<bool()>& cancelled);
    void Keep(const std::string& key, Result& result);

    std::unique_ptr<platform::HttpClient> own_;
    platform::HttpClient& client_;
    std::atomic<int> transfers_{0};

    std::mutex keptMutex_;
    std::map<std::string, std::shared_future<Result>> kept_;
    std::deque<std::string> keptOrder_;
    std::size_t keptLimit_;
};

// A fetcher with the kept-bytes limit of the settings: over the platform's client, or over one
// of its own trusting the CA bundle.
std::shared_ptr<MediaFetcher> MakeMediaFetcher(platform::HttpClient& client);
std::shared_ptr<MediaFetcher> MakeMediaFetcher(const std::string& caBundlePath);

}  // namespace kestro::backends::media
