#pragma once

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

namespace kestro::engine {

using MediaBytes = std::vector<std::uint8_t>;

// Fetches remote media through the module's HTTP client, so media has the same address rules,
// certificate checks, trust store and TLS versions as every other request. Called from media
// worker threads; each call blocks its thread until the body is in, the time is up or the
// caller cancels. A clip's own bytes are kept for the launch, so the probe and every later
// decoder of that clip read them without another transfer.
class MediaFetcher {
public:
    explicit MediaFetcher(HttpClientOptions options, std::size_t keptBytesLimit);

    struct Result {
        std::shared_ptr<const MediaBytes> bytes;  // null on failure
        std::string error;
        HttpErrorKind errorKind = HttpErrorKind::None;  // Aborted when the caller cancelled
    };
    // keep: the bytes are kept for later fetches of the same address (a clip; not the parts of
    // a playlist, which may change).
    Result Fetch(const std::string& url, bool keep, std::chrono::milliseconds timeout,
                 const std::function<bool()>& cancelled);

    // Transfers started so far.
    int transfers() const;

private:
    Result Transfer(const std::string& url, std::chrono::milliseconds timeout, const std::function<bool()>& cancelled);
    void Keep(const std::string& url, Result& result);

    mutable std::mutex clientMutex_;  // the client and its requests are used under this lock
    std::unique_ptr<HttpClient> client_;
    int transfers_ = 0;

    std::mutex keptMutex_;
    std::map<std::string, std::shared_future<Result>> kept_;
    std::deque<std::string> keptOrder_;
    std::size_t keptLimit_;
};

// The default fetcher of a deployment: the CA bundle of the HTTP client and the kept-bytes
// limit from the settings.
std::shared_ptr<MediaFetcher> MakeMediaFetcher(const std::string& caBundlePath);

}  // namespace kestro::engine
