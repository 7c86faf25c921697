#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kestro/platform/engine/async_operation.h"
#include "kestro/platform/engine/polled_service.h"

namespace kestro::platform {

class HttpObserver;

// Called with the server's leaf certificate (DER) and the host name asked for, after the
// client's own verification has passed; returning false refuses the connection. The curl
// client calls it on its transfer thread before anything of the request is sent, so it must
// be safe to call from there (VerifyServerCertificate is).
using CertificateHandler = std::function<bool(std::span<const std::uint8_t> der, const std::string& host)>;

// What a response body is for: it decides the body's size limit.
enum class BodyKind { Document, Image, Video };

struct HttpRequestOptions {
    std::string method = "GET";
    std::string url;
    // Set by the module: never carried to another origin by a redirect.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // A request with a handler goes to https only, whatever the policy allows.
    CertificateHandler certificateHandler;
    BodyKind kind = BodyKind::Document;
    // When this is the first request to its origin, whether the client opens connections to it
    // ahead, for the requests its answer leads to. False also means none are opened later.
    bool opensConnectionsAhead = true;
    // The address was named by a document that came from a public address (HttpRequest::
    // publicOrigin): the request is held to the local-address rule as if it had begun there.
    bool namedByPublicDocument = false;
};

// Refused: the client would not send the request or follow its redirect (an address rule),
// or stopped the transfer at a limit; errorKind() says which.
enum class HttpResult { InProgress, Success, ConnectionError, ProtocolError, Refused, Aborted };

// What a failed request ran into, for callers to tell failures apart; the error text says it
// for people.
enum class HttpErrorKind {
    None,
    Network,              // no connection, or it broke (a ConnectionError)
    TimedOut,             // no complete answer in time
    Tls,                  // the TLS handshake or the certificate verification failed (a ConnectionError)
    CertificateRejected,  // the request's certificate handler refused the server (a ConnectionError)
    InvalidRequest,       // a method or header that cannot be sent (a ConnectionError)
    ClientSetup,          // the client itself could not start the transfer (a ConnectionError)
    AddressRule,          // an address rule refused the request or a redirect (Refused)
    LocalAddress,         // the local-address rule refused a connection or a redirect (Refused)
    BodyLimit,            // a body went over its limit and the transfer was stopped (Refused)
    Status,               // a status of 400 or more (a ProtocolError)
    Aborted,              // let go of by its owner
};

// The outcome a failure of that kind ends in (Success for None).
HttpResult ResultOf(HttpErrorKind kind);

// A request's outcome as the client hands it over.
struct HttpResponse {
    HttpResult result = HttpResult::Success;
    HttpErrorKind errorKind = HttpErrorKind::None;
    long status = 0;
    std::string error;
    std::vector<std::uint8_t> body;
    std::map<std::string, std::string> headers;
    bool publicOrigin = false;
};

// One request in flight. It becomes done in the engine's network step. A request whose last
// owner lets go before completion is cancelled and its completion is never processed.
class HttpRequest : public engine::LoadProgress {
public:
    explicit HttpRequest(HttpRequestOptions requestOptions) : options_(std::move(requestOptions)) {}

    const HttpRequestOptions& requestOptions() const { return options_; }
    const std::string& url() const { return options_.url; }

    HttpResult result() const { return result_; }
    // True when done and neither a connection failure nor a status of 400 or more.
    bool succeeded() const { return result_ == HttpResult::Success; }
    long responseCode() const { return status_; }
    // Empty on success; the platform's description for a connection failure or a refusal;
    // "404 Not Found" (code, blank, reason phrase) for a status of 400 or more.
    const std::string& error() const { return error_; }
    HttpErrorKind errorKind() const { return errorKind_; }
    const std::vector<std::uint8_t>& bytes() const { return body_; }
    std::string text() const { return std::string(body_.begin(), body_.end()); }
    const std::map<std::string, std::string>& responseHeaders() const { return responseHeaders_; }
    // True when the request began at a public address or was named by a document that came from
    // one: the addresses its answer names are then held to the local-address rule.
    bool publicOrigin() const { return publicOrigin_; }

    void Abort();

    // Filled by the client in its network step.
    void Complete(HttpResponse response);

private:
    HttpRequestOptions options_;
    HttpResult result_ = HttpResult::InProgress;
    HttpErrorKind errorKind_ = HttpErrorKind::None;
    long status_ = 0;
    std::string error_;
    std::vector<std::uint8_t> body_;
    std::map<std::string, std::string> responseHeaders_;
    bool publicOrigin_ = false;
};

// A request sent with HttpClient::SendFromWorker; it must not outlive its client. Cancel may be
// called from any thread; the transfer then stops and its answer, if not already handed over,
// never is (nor is its completion told to the observer, as for an aborted HttpRequest).
class WorkerRequest {
public:
    virtual ~WorkerRequest() = default;
    virtual void Cancel() = 0;
};

class HttpClient : public engine::PolledService {
public:
    virtual ~HttpClient() = default;
    // Starts the transfer, or queues it while the most transfers allowed are in flight; it
    // proceeds in the background.
    virtual std::shared_ptr<HttpRequest> Send(HttpRequestOptions requestOptions) = 0;
    // Poll, the engine's network step: finished transfers become visible (done) here, on the main thread.
    // Transfers started and not yet seen done.
    virtual int InFlight() const = 0;
    // For a worker thread that waits for its answer (the media backend), with no engine ticking
    // needed: callable from any thread; `answered` gets the answer on a thread of the client's
    // as soon as it is in, not in the network step. Same rules, limits and queue as Send; the
    // observer and the log hear of it in the network step, like any other request. Not counted
    // in InFlight.
    virtual std::shared_ptr<WorkerRequest> SendFromWorker(HttpRequestOptions requestOptions,
                                                          std::function<void(HttpResponse)> answered) = 0;
    // Of those, the transfers whose answer or failure has not reached the client yet; the others
    // wait only for the next network step.
    virtual int Unanswered() const { return InFlight(); }
};

// What the client lets through. FromSettings reads the deployment settings; a setting that
// is not a whole number in range is logged and its default used.
struct HttpPolicy {
    bool allowPlainHttp = false;                // local development only
    std::size_t maxDocumentBytes = 16u << 20;   // a document's body as received
    std::size_t maxImageBytes = 32u << 20;      // a picture's body as received
    std::size_t maxVideoBytes = 256u << 20;     // a clip's body as received
    std::size_t maxDecodedBytes = 64u << 20;    // any body after its Content-Encoding is undone
    std::size_t maxErrorBodyBytes = 16u << 10;  // what is kept of a failed response's body
    int maxTransfersInFlight = 16;              // the rest wait in order, holding no buffers
    int maxRedirects = 10;

    static HttpPolicy FromSettings();
    std::size_t BodyLimit(BodyKind kind) const {
        return kind == BodyKind::Image ? maxImageBytes : kind == BodyKind::Video ? maxVideoBytes : maxDocumentBytes;
    }
};

struct HttpClientOptions {
    // Extra trusted CA certificates (PEM file); the system trust store is always used too.
    std::string caBundlePath;
    // Host name mappings for tests: "name:port:address".
    std::vector<std::string> resolve;
    // Numeric addresses the local-address rule takes for public ones, for tests whose local
    // server stands in for a public one. A request that begins at a public address never
    // reaches loopback, link-local or private addresses; one that begins at such an address may.
    std::vector<std::string> takenAsPublic;
    HttpPolicy policy = HttpPolicy::FromSettings();
    // False for a client polled off the main thread: refusals and limits then show only in
    // the requests' errors, for their owner to log.
    bool logs = true;
    // Told of every request and connection when given; it must outlive the client.
    HttpObserver* observer = nullptr;
    // The longest the transfer thread sleeps with nothing to wake it, and the longest a request
    // waits for a warming connection to its origin. Tests stretch both, so that only the event
    // a wait is for can end it.
    std::chrono::milliseconds idleWait{1000};
    std::chrono::milliseconds warmConnectionWait{1000};
};

std::string ReasonPhrase(long status);

}  // namespace kestro::platform
