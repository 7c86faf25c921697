#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kestro/platform/http/http_client.h"

namespace kestro::backends::desktop {

// An HTTP client that answers from a table of address -> response instead of the network, for
// tests of what the module does with answers. Like the real client, a request is seen done in
// a later network step (Poll), never in the frame that sent it, and one whose owner let go or
// aborted it is never completed. An answer for an address without a query also answers it
// with any query, as a server's route does; an address without an answer gets "404 Not Found".
// A request sent from a worker is answered at once, on the sending thread.
class InMemoryHttpClient final : public platform::HttpClient {
public:
    // An answer with a status: 400 or more makes a ProtocolError with the status's text.
    void Answer(const std::string& url, std::string body, long status = 200,
                std::map<std::string, std::string> headers = {});
    // A failure of that kind, with the error text the real client would give.
    void Fail(const std::string& url, platform::HttpErrorKind kind, std::string error);
    // The answer is held back for this many more network steps (0: the next one).
    void Delay(const std::string& url, int networkSteps);

    std::shared_ptr<platform::HttpRequest> Send(platform::HttpRequestOptions requestOptions) override;
    void Poll() override;
    int InFlight() const override { return static_cast<int>(inFlight_.size()); }
    std::shared_ptr<platform::WorkerRequest> SendFromWorker(
        platform::HttpRequestOptions requestOptions, std::function<void(platform::HttpResponse)> answered) override;

    // Every request sent, in order.
    std::vector<platform::HttpRequestOptions> Requests() const;
    int CountRequests(const std::string& url) const;

private:
    struct Entry {
        platform::HttpResponse response;
        int delay = 0;
    };
    struct Pending {
        std::weak_ptr<platform::HttpRequest> request;  // weak: letting go of the request cancels it
        platform::HttpResponse response;
        int stepsLeft = 0;
    };

    // The answer for the address; records the request.
    Entry Take(platform::HttpRequestOptions requestOptions);

    mutable std::mutex mutex_;  // answers_ and sent_, which workers read and write too
    std::map<std::string, Entry> answers_;
    std::vector<Pending> inFlight_;
    std::vector<platform::HttpRequestOptions> sent_;
};

}  // namespace kestro::backends::desktop
