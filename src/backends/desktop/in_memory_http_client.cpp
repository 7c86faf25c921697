/*
 * Answers HTTP requests from a table filled in by Answer, Fail and Delay. Send looks up the answer
 * at once but parks it in inFlight_, and Poll delivers it in a later step; SendFromWorker delivers
 * it straight away. Both go through Take, which logs the request and searches the table under the
 * mutex, so the table must be set up before the request is sent.
 */
#include "kestro/backends/desktop/in_memory_http_client.h"

#include <algorithm>
#include <utility>

namespace kestro::backends::desktop {

using platform::HttpErrorKind;
using platform::HttpRequestOptions;
using platform::HttpResponse;

namespace {

// A status of 404 gives error kind Status and the text "404" followed by its phrase, while 399
// still counts as success. The body is kept in both cases.
HttpResponse WithStatus(const std::string& body, long status, std::map<std::string, std::string> headers) {
    HttpResponse response;
    const bool failed = status >= 400;
    response.errorKind = failed ? HttpErrorKind::Status : HttpErrorKind::None;
    response.result = platform::ResultOf(response.errorKind);
    response.status = status;
    const std::string phrase = platform::ReasonPhrase(status);
    if (failed) response.error = std::to_string(status) + (phrase.empty() ? "" : " " + phrase);
    response.body.assign(body.begin(), body.end());
    response.headers = std::move(headers);
    return response;
}

}  // namespace

void InMemoryHttpClient::Answer(const std::string& url, std::string body, long status,
                                std::map<std::string, std::string> headers) {
    std::lock_guard lock(mutex_);
    // Replaces only the response, so a delay set earlier for this address stays in force.
    answers_[url].response = WithStatus(body, status, std::move(headers));
}

void InMemoryHttpClient::Fail(const std::string& url, HttpErrorKind kind, std::string error) {
    std::lock_guard lock(mutex_);
    // Starts from a blank response, so no status, body or headers of an earlier answer survive
    // beside the failure.
    HttpResponse& response = answers_[url].response = {};
    response.result = platform::ResultOf(kind);
    response.errorKind = kind;
    response.error = std::move(error);
}

void InMemoryHttpClient::Delay(const std::string& url, int networkSteps) {
    std::lock_guard lock(mutex_);
    answers_[url].delay = networkSteps;
}

InMemoryHttpClient::Entry InMemoryHttpClient::Take(HttpRequestOptions requestOptions) {
    std::lock_guard lock(mutex_);
    // Copied before the options are moved into sent_, since the lookups below still need it.
    const std::string url = requestOptions.url;
    sent_.push_back(std::move(requestOptions));
    auto it = answers_.find(url);
    // An exact match, query included, wins over this one: "/a?x=1" falls back to "/a" only when it
    // has no entry itself. Without a '?' the whole address is searched again and misses again.
    if (it == answers_.end()) it = answers_.find(url.substr(0, url.find('?')));
    if (it == answers_.end()) return {WithStatus("", 404, {}), 0};
    // Returns a copy, so the same entry can answer repeated requests.
    return it->second;
}

std::shared_ptr<platform::HttpRequest> InMemoryHttpClient::Send(HttpRequestOptions requestOptions) {
    auto request = std::make_shared<platform::HttpRequest>(requestOptions);
    Entry answer = Take(std::move(requestOptions));
    // Holds the request weakly, so the returned pointer is what keeps it alive for the caller.
    inFlight_.push_back({request, std::move(answer.response), answer.delay});
    return request;
}

std::shared_ptr<platform::WorkerRequest> InMemoryHttpClient::SendFromWorker(
    HttpRequestOptions requestOptions, std::function<void(HttpResponse)> answered) {
    struct Answered final : platform::WorkerRequest {
        // Nothing is left to cancel, as the answer was delivered before the caller received this
        // object.
        void Cancel() override {}
    };
    // Take has released the mutex by now, so the callback may use the client again. Any delay set
    // for the address is ignored here.
    answered(Take(std::move(requestOptions)).response);
    return std::make_shared<Answered>();
}

std::vector<HttpRequestOptions> InMemoryHttpClient::Requests() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

void InMemoryHttpClient::Poll() {
    // Only what was in flight when the step began: a request sent by a completion waits for
    // the next step, as with the real client.
    std::vector<Pending> due;
    std::erase_if(inFlight_, [&](Pending& pending) {
        const auto request = pending.request.lock();
        // Covers a request its owner dropped or one already finished, for instance by an abort;
        // its answer is discarded.
        if (!request || request->isDone()) return true;
        // With a delay of 2, the first two polls see 2 and 1 and hold the answer back, and the
        // third sees 0 and delivers it.
        if (pending.stepsLeft-- > 0) return false;
        due.push_back(std::move(pending));
        return true;
    });
    // Completions run after the erase is over, because one that sends a new request adds to
    // inFlight_. The weak pointer is locked again since an earlier completion may have let this
    // request go.
    for (Pending& pending : due)
        if (const auto request = pending.request.lock()) request->Complete(std::move(pending.response));
}

// Counts exact addresses, query included, unlike the lookup in Take.
int InMemoryHttpClient::CountRequests(const std::string& url) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(sent_.begin(), sent_.end(), [&](const HttpRequestOptions& sent) { return sent.url == url; }));
}

}  // namespace kestro::backends::desktop
