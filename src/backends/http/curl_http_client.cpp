#include "kestro/backends/http/curl_http_client.h"

// The desktop HTTP client: libcurl's multi interface driven by one worker thread. Transfers
// run in the background; Poll (the engine's network step, main thread) hands finished ones
// to their requests. Certificates are always verified; there is no switch to turn that off.
// Redirects are followed here, not by curl, so that each hop passes the address rules and
// the request's own headers and body never reach another origin. HTTP/2 is offered on every
// connection; an origin that takes it carries all its requests as streams of one connection.
// What an origin speaks is learned from its first connection's handshake and kept for the
// client's life; until then its other requests wait for it. An origin that speaks HTTP/1.1
// gets a few more connections opened ahead, so that the requests a document leads to find
// them ready instead of each waiting for a handshake of its own. curl keeps a connection only
// after a whole exchange, so each carries "OPTIONS *", the request about the server itself:
// no resource, no header or body of the module. A request to an origin whose connections are
// still warming waits for one of them, for a short while, instead of opening one more.

#include <arpa/inet.h>
#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include "kestro/backends/http/address_rules.h"
#include "kestro/backends/http/local_address_rule.h"
#include "kestro/backends/http/tls_trust.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/engine/thread_start.h"
#include "kestro/platform/http/http_client.h"
#include "kestro/platform/http/http_observer.h"

namespace kestro::backends::http {

namespace setting = engine::setting;
using engine::LogWarning;
using platform::BodyKind;
using platform::HttpClientOptions;
using platform::HttpErrorKind;
using platform::HttpPolicy;
using platform::HttpRequest;
using platform::HttpRequestOptions;
using platform::HttpResponse;
using platform::HttpResult;

namespace {

using namespace http_detail;

constexpr const char* kRejectedByHandler = "Certificate rejected by handler";
constexpr const char* kUserAgent = "Kestro/1.0";
constexpr std::uint64_t kDefaultWarmConnections = 9;
constexpr std::uint64_t kMostWarmConnections = 32;
constexpr std::size_t kMostWarmUpAnswerBytes = 16 * 1024;
constexpr long kWarmUpTimeoutMs = 10'000;

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

const char* KindName(BodyKind kind) {
    return kind == BodyKind::Image ? "a picture" : kind == BodyKind::Video ? "a video" : "a document";
}
const char* KindSetting(BodyKind kind) {
    return kind == BodyKind::Image   ? setting::kMaxImageBytes
           : kind == BodyKind::Video ? setting::kMaxVideoBytes
                                     : setting::kMaxDocumentBytes;
}

HttpErrorKind FailureKind(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return HttpErrorKind::TimedOut;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return HttpErrorKind::Tls;
        default: return HttpErrorKind::Network;
    }
}

// What an origin's connections speak, as their handshake agreed.
enum class Protocol { Unknown, Http1, Http2 };

// How the client ended a transfer itself.
enum class Stop { None, OverLimit, ErrorBodyCut, RedirectBodySkipped };

// One request, through all its redirect hops. Created on the main thread; while it runs only
// the worker touches the curl side and the response fields; it reaches the main thread again
// through the finished list (under the client's mutex), after the worker is done with it.
struct Transfer {
    std::uint64_t id = 0;
    HttpRequestOptions requestOptions;
    const HttpPolicy* policy = nullptr;

    // The current hop.
    std::string url;
    std::string method;
    bool sendBody = true;
    bool sendHeaders = true;
    int redirects = 0;
    bool retried = false;                          // sent once more after a stale kept-alive connection
    std::chrono::steady_clock::time_point sent;    // when its owner sent it
    std::chrono::steady_clock::time_point queued;  // when the worker took it up
    std::string queuedOrigin;                      // of the address asked for, read then
    Protocol connected = Protocol::Unknown;        // of the current hop's connection, once made

    CURL* easy = nullptr;
    curl_slist* requestHeaders = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string rejection;  // set when the address or certificate check refused the connection
    HttpErrorKind rejectionKind = HttpErrorKind::None;
    LocalAddressRule localAddresses{nullptr, false};

    // The current hop's response.
    long status = 0;
    std::string statusReason;  // as the server sent it, for statuses without a standard phrase
    std::map<std::string, std::string> headers;
    std::vector<std::uint8_t> body;
    std::size_t bodyBytesSeen = 0;  // of a redirect or failure answer, most of it not kept
    bool encoded = false;           // the body arrives with a Content-Encoding that curl undoes
    Stop stop = Stop::None;

    HttpResult result = HttpResult::InProgress;
    HttpErrorKind errorKind = HttpErrorKind::None;
    std::string error;
    std::string notice;    // a line for the log, written in the network step
    std::string protocol;  // of the last hop's answer, for the observer
    // Sent from a worker: handed the answer on the transfer thread (SendFromWorker).
    std::function<void(HttpResponse)> answered;

    std::atomic<bool> cancelled{false};

    std::size_t bodyLimit() const { return policy->BodyLimit(requestOptions.kind); }

    void ResetResponse() {
        status = 0;
        statusReason.clear();
        headers.clear();
        body.clear();
        bodyBytesSeen = 0;
        encoded = false;
        stop = Stop::None;
    }
    void Reject(HttpErrorKind kind, std::string message) {
        rejectionKind = kind;
        rejection = std::move(message);
    }
    // False (and the transfer refused) when the connection to `ip` breaks the local-address rule.
    bool MayConnectTo(const std::string& ip) {
        std::string refusal = localAddresses.Refusal(ip, url, redirects > 0);
        if (refusal.empty()) return true;
        Reject(HttpErrorKind::LocalAddress, std::move(refusal));
        return false;
    }
    void Fail(HttpErrorKind kind, std::string message) {
        result = platform::ResultOf(kind);
        errorKind = kind;
        error = std::move(message);
    }
    void ReleaseCurl() {
        if (easy) curl_easy_cleanup(easy);
        easy = nullptr;
        if (requestHeaders) curl_slist_free_all(requestHeaders);
        requestHeaders = nullptr;
    }
    ~Transfer() { ReleaseCurl(); }

    // The transfer is over a body limit: it ends refused, with nothing of the body.
    void StopOverLimit(std::string message) {
        stop = Stop::OverLimit;
        error = std::move(message);
    }
    void StopOverKindLimit(curl_off_t bytes, bool announced) {
        const BodyKind kind = requestOptions.kind;
        StopOverLimit("Refused: the body of " + url + (announced ? " announces " : " is more than ") +
                      std::to_string(announced ? bytes : static_cast<curl_off_t>(bodyLimit())) +
                      " bytes, over the limit of " + std::to_string(bodyLimit()) + " for " + KindName(kind) + " (" +
                      KindSetting(kind) + "); the transfer was stopped");
    }
};

// ---- curl callbacks (worker thread) ----

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.cancelled) return CURL_WRITEFUNC_ERROR;
    const HttpPolicy& policy = *transfer.policy;
    const size_t length = size * count;
    const auto* bytes = reinterpret_cast<std::uint8_t*>(data);
    if (IsRedirectStatus(transfer.status) || transfer.status >= 400) {
        // A redirect's body is not needed; of a failure only what an error message may need.
        const bool redirect = IsRedirectStatus(transfer.status);
        const std::size_t keep = redirect ? 0 : policy.maxErrorBodyBytes;
        const std::size_t room = keep > transfer.body.size() ? keep - transfer.body.size() : 0;
        transfer.body.insert(transfer.body.end(), bytes, bytes + std::min(room, length));
        transfer.bodyBytesSeen += length;
        if (transfer.bodyBytesSeen <= policy.maxErrorBodyBytes) return length;
        transfer.stop = redirect ? Stop::RedirectBodySkipped : Stop::ErrorBodyCut;
        if (!redirect)
            transfer.notice = "the " + std::to_string(transfer.status) + " answer of " + transfer.url +
                              " is longer than " + std::to_string(keep) +
                              " bytes (max_error_body_bytes): only its start is kept";
        return CURL_WRITEFUNC_ERROR;
    }
    const std::size_t total = transfer.body.size() + length;
    if (transfer.encoded && total > policy.maxDecodedBytes) {
        transfer.StopOverLimit("Refused: the body of " + transfer.url + " decodes to more than " +
                               std::to_string(policy.maxDecodedBytes) +
                               " bytes (max_decoded_bytes); the transfer was stopped");
        return CURL_WRITEFUNC_ERROR;
    }
    if (!transfer.encoded && total > transfer.bodyLimit()) {
        transfer.StopOverKindLimit(static_cast<curl_off_t>(total), false);
        return CURL_WRITEFUNC_ERROR;
    }
    transfer.body.insert(transfer.body.end(), bytes, bytes + length);
    return length;
}

// `received` counts body bytes as they arrive, before a Content-Encoding is undone.
int OnProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.cancelled) return 1;
    if (transfer.encoded && received > static_cast<curl_off_t>(transfer.bodyLimit())) {
        transfer.StopOverKindLimit(received, false);
        return 1;
    }
    return 0;
}

// False stops the transfer: its announced body is over the limit.
bool OnHeadersEnd(Transfer& transfer) {
    if (transfer.status < 200 || transfer.status >= 300) return true;
    const auto encoding = transfer.headers.find("content-encoding");
    transfer.encoded = encoding != transfer.headers.end() && Lower(encoding->second) != "identity";
    const auto lengthHeader = transfer.headers.find("content-length");
    if (lengthHeader == transfer.headers.end()) return true;
    curl_off_t announced = 0;
    const std::string& text = lengthHeader->second;
    if (std::from_chars(text.data(), text.data() + text.size(), announced).ec != std::errc()) return true;
    if (announced > static_cast<curl_off_t>(transfer.bodyLimit())) {
        transfer.StopOverKindLimit(announced, true);
        return false;
    }
    if (!transfer.encoded) transfer.body.reserve(static_cast<std::size_t>(announced));
    return true;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (transfer.cancelled) return 0;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        // A new response (the final one after an interim 1xx): its headers replace the
        // previous ones.
        transfer.ResetResponse();
        const auto afterVersion = line.find(' ');
        if (afterVersion != std::string_view::npos) {
            const auto code = line.substr(afterVersion + 1);
            std::from_chars(code.data(), code.data() + code.size(), transfer.status);
            const auto afterCode = line.find(' ', afterVersion + 1);
            if (afterCode != std::string_view::npos) transfer.statusReason = Trim(line.substr(afterCode + 1));
        }
        return length;
    }
    if (Trim(line).empty()) return OnHeadersEnd(transfer) ? length : 0;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    std::string name = Lower(Trim(line.substr(0, colon)));
    std::string value = Trim(line.substr(colon + 1));
    auto [it, inserted] = transfer.headers.emplace(name, value);
    if (!inserted) it->second += ", " + value;
    return length;
}

bool CheckCertificate(Transfer& transfer) {
    const curl_tlssessioninfo* info = nullptr;
    if (curl_easy_getinfo(transfer.easy, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || !info ||
        info->backend == CURLSSLBACKEND_NONE || !info->internals) {
        transfer.Reject(HttpErrorKind::AddressRule,
                        "Refused: a request that checks the certificate needs https: " + transfer.url);
        return false;
    }
    if (info->backend != CURLSSLBACKEND_OPENSSL) {
        transfer.Reject(HttpErrorKind::ClientSetup, "Certificate handler needs the OpenSSL backend");
        return false;
    }
    SSL* ssl = static_cast<SSL*>(info->internals);
    X509* leaf = SSL_get0_peer_certificate(ssl);
    if (!leaf) {
        transfer.Reject(HttpErrorKind::CertificateRejected, kRejectedByHandler);
        return false;
    }
    RememberIntermediates(SSL_get_peer_cert_chain(ssl));
    unsigned char* der = nullptr;
    const int derLength = i2d_X509(leaf, &der);
    if (derLength <= 0) {
        ERR_clear_error();
        transfer.Reject(HttpErrorKind::CertificateRejected, kRejectedByHandler);
        return false;
    }
    std::vector<std::uint8_t> bytes(der, der + derLength);
    OPENSSL_free(der);

    const auto origin = OriginOf(transfer.url);
    bool accepted = false;
    try {
        accepted = origin &&
                   transfer.requestOptions.certificateHandler(std::span<const std::uint8_t>(bytes), origin->host);
    } catch (...) {
        accepted = false;
    }
    if (!accepted) transfer.Reject(HttpErrorKind::CertificateRejected, kRejectedByHandler);
    return accepted;
}

// How many connections the first request to an origin opens besides its own; 0 opens none.
int WarmConnectionsFromSettings() {
    const engine::Settings& settings = engine::Settings::Current();
    if (settings.GetOr(setting::kHttpWarmConnections, "") == "0") return 0;
    return static_cast<int>(
        settings.GetWholeNumber(setting::kHttpWarmConnections, kDefaultWarmConnections, kMostWarmConnections));
}

// The answer to a warm-up is not needed; one longer than a short note ends the warm-up (and
// its connection).
size_t DiscardWarmUpAnswer(char*, size_t size, size_t count, void* seen) {
    auto& bytes = *static_cast<std::size_t*>(seen);
    bytes += size * count;
    return bytes <= kMostWarmUpAnswerBytes ? size * count : CURL_WRITEFUNC_ERROR;
}

// "h2" when the handshake agreed on HTTP/2; anything else, plain http included, is HTTP/1.1.
Protocol ConnectionProtocol(CURL* easy) {
    const curl_tlssessioninfo* info = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || !info ||
        info->backend != CURLSSLBACKEND_OPENSSL || !info->internals)
        return Protocol::Http1;
    const unsigned char* name = nullptr;
    unsigned int length = 0;
    SSL_get0_alpn_selected(static_cast<SSL*>(info->internals), &name, &length);
    return std::string_view(reinterpret_cast<const char*>(name), name ? length : 0) == "h2" ? Protocol::Http2
                                                                                            : Protocol::Http1;
}

// Called once the connection is made or reused, TLS handshake and curl's own checks
// (chain, validity, host name) passed, and before anything of the request is sent: a reused
// connection opens no socket, so its address is judged here.
int OnConnected(void* user, char* primaryIp, char*, int, int) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.cancelled || !transfer.MayConnectTo(primaryIp ? primaryIp : "")) return CURL_PREREQFUNC_ABORT;
    transfer.connected = ConnectionProtocol(transfer.easy);
    if (!transfer.requestOptions.certificateHandler) return CURL_PREREQFUNC_OK;
    return CheckCertificate(transfer) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

// Every address a name resolves to is judged before anything is sent to it.
curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto& transfer = *static_cast<Transfer*>(user);
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = address->family == AF_INET6
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr);
    if ((address->family != AF_INET && address->family != AF_INET6) ||
        !::inet_ntop(address->family, raw, text, sizeof text) || !transfer.MayConnectTo(text))
        return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

class CurlHttpClient final : public platform::HttpClient {
public:
    explicit CurlHttpClient(HttpClientOptions options) : options_(std::move(options)), policy_(options_.policy) {
        InitCurlOnce();
        for (const auto& entry : options_.resolve) resolve_ = curl_slist_append(resolve_, entry.c_str());
        multi_ = curl_multi_init();
        // Room for the warmed connections and every transfer's own, kept between transfers.
        if (multi_)
            curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 4L * (policy_.maxTransfersInFlight + warmConnections_));
        // The in-flight limit counts streams: curl's own limit per HTTP/2 connection never binds first.
        if (multi_)
            curl_multi_setopt(multi_, CURLMOPT_MAX_CONCURRENT_STREAMS, static_cast<long>(policy_.maxTransfersInFlight));
        share_ = curl_share_init();
        if (share_) curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        if (multi_) setupError_ = engine::StartThread(worker_, "HTTP", [this] { Run(); });
        else setupError_ = "Cannot create the HTTP transfer engine";
    }

    ~CurlHttpClient() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        if (multi_) curl_multi_wakeup(multi_);
        if (worker_.joinable()) worker_.join();
        if (multi_) curl_multi_cleanup(multi_);
        if (share_) curl_share_cleanup(share_);
        if (resolve_) curl_slist_free_all(resolve_);
    }

    std::shared_ptr<HttpRequest> Send(HttpRequestOptions requestOptions) override {
        auto request = std::make_shared<HttpRequest>(requestOptions);
        if (options_.observer) options_.observer->RequestSent(requestOptions.method, requestOptions.url);
        auto transfer = MakeTransfer(std::move(requestOptions));
        inFlight_.emplace(transfer->id, Entry{transfer, request});
        {
            std::lock_guard lock(mutex_);
            if (!setupError_.empty()) {
                // Still seen done only in the network step, like any other failure.
                transfer->Fail(HttpErrorKind::ClientSetup, setupError_);
                finished_.push_back(transfer);
                return request;
            }
            toStart_.push_back(transfer);
        }
        curl_multi_wakeup(multi_);
        return request;
    }

    std::shared_ptr<platform::WorkerRequest> SendFromWorker(HttpRequestOptions requestOptions,
                                                            std::function<void(HttpResponse)> answered) override {
        auto transfer = MakeTransfer(std::move(requestOptions));
        transfer->answered = std::move(answered);
        bool refused = false;
        {
            std::lock_guard lock(mutex_);
            if (options_.observer) {
                WorkerNote sent;
                sent.exchange.method = transfer->method;
                sent.exchange.url = transfer->url;
                workerNotes_.push_back(std::move(sent));
            }
            refused = !setupError_.empty();
            if (refused) transfer->Fail(HttpErrorKind::ClientSetup, setupError_);
            else toStart_.push_back(transfer);
        }
        if (refused) PushFinished(transfer);
        else curl_multi_wakeup(multi_);
        return std::make_shared<WorkerTransfer>(*this, transfer);
    }

    void Poll() override {
        // In the first network step, so that the line reaches the running module's log.
        if (std::exchange(announcePlainHttp_, false) && options_.logs)
            LogWarning("HTTP: plain http is allowed (allow_plain_http): for local development only");
        std::vector<std::shared_ptr<Transfer>> done;
        std::vector<OpenedConnection> opened;
        std::vector<WorkerNote> notes;
        {
            std::lock_guard lock(mutex_);
            done.swap(finished_);
            opened.swap(opened_);
            notes.swap(workerNotes_);
        }
        for (const WorkerNote& note : notes) {
            if (!note.notice.empty() && options_.logs) LogWarning("HTTP: " + note.notice);
            if (!options_.observer) continue;
            if (note.done) options_.observer->RequestDone(note.exchange);
            else options_.observer->RequestSent(note.exchange.method, note.exchange.url);
        }
        if (options_.observer)
            for (const auto& connection : opened)
                options_.observer->ConnectionOpened(connection.origin, connection.warmUp);
        for (auto& transfer : done) {
            auto it = inFlight_.find(transfer->id);
            if (it == inFlight_.end()) continue;
            auto request = it->second.request.lock();
            inFlight_.erase(it);
            // A request released or aborted meanwhile is never completed.
            if (!request || request->isDone()) continue;
            if (!transfer->notice.empty() && options_.logs) LogWarning("HTTP: " + transfer->notice);
            if (options_.observer) options_.observer->RequestDone(Exchange(*transfer));
            request->Complete(Response(*transfer));
        }

        std::vector<std::shared_ptr<Transfer>> cancel;
        for (auto it = inFlight_.begin(); it != inFlight_.end();) {
            auto request = it->second.request.lock();
            if (!request || request->isDone()) {
                it->second.transfer->cancelled = true;
                cancel.push_back(std::move(it->second.transfer));
                it = inFlight_.erase(it);
            } else {
                ++it;
            }
        }
        if (!cancel.empty()) {
            {
                std::lock_guard lock(mutex_);
                for (auto& transfer : cancel) toCancel_.push_back(std::move(transfer));
            }
            curl_multi_wakeup(multi_);
        }
    }

    int InFlight() const override { return static_cast<int>(inFlight_.size()); }

    int Unanswered() const override {
        std::lock_guard lock(mutex_);
        const auto ended = std::count_if(finished_.begin(), finished_.end(),
                                         [this](const auto& transfer) { return inFlight_.contains(transfer->id); });
        return static_cast<int>(inFlight_.size()) - static_cast<int>(ended);
    }

private:
    struct OpenedConnection {
        std::string origin;
        bool warmUp = false;
    };
    // What the network step tells of a request sent from a worker: sent, or done.
    struct WorkerNote {
        bool done = false;
        platform::HttpExchange exchange;
        std::string notice;
    };
    class WorkerTransfer final : public platform::WorkerRequest {
    public:
        WorkerTransfer(CurlHttpClient& client, std::shared_ptr<Transfer> transfer)
            : client_(client), transfer_(std::move(transfer)) {}
        void Cancel() override {
            if (transfer_->cancelled.exchange(true)) return;
            {
                std::lock_guard lock(client_.mutex_);
                client_.toCancel_.push_back(transfer_);
            }
            curl_multi_wakeup(client_.multi_);
        }

    private:
        CurlHttpClient& client_;
        std::shared_ptr<Transfer> transfer_;
    };

    std::shared_ptr<Transfer> MakeTransfer(HttpRequestOptions requestOptions) {
        auto transfer = std::make_shared<Transfer>();
        transfer->id = nextId_++;
        transfer->url = requestOptions.url;
        transfer->method = requestOptions.method;
        transfer->policy = &policy_;
        transfer->sent = std::chrono::steady_clock::now();
        transfer->localAddresses = LocalAddressRule(&options_.takenAsPublic, requestOptions.namedByPublicDocument);
        transfer->requestOptions = std::move(requestOptions);
        return transfer;
    }

    static HttpResponse Response(Transfer& transfer) {
        return {transfer.result,
                transfer.errorKind,
                transfer.status,
                std::move(transfer.error),
                std::move(transfer.body),
                std::move(transfer.headers),
                transfer.localAddresses.beganPublic()};
    }

    static platform::HttpExchange Exchange(const Transfer& transfer) {
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - transfer.sent;
        return {transfer.requestOptions.method, transfer.requestOptions.url, transfer.status, transfer.error,
                transfer.body.size(),           transfer.protocol,           took.count()};
    }

    // The connections a finished exchange opened (none when it went over a kept one), for the
    // observer; and the protocol its answer came in.
    void NoteExchange(CURL* easy, const std::string& origin, bool warmUp, std::string* protocol) {
        long connects = 0;
        curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
        long version = 0;
        curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
        if (protocol)
            *protocol = version == CURL_HTTP_VERSION_1_0   ? "HTTP/1.0"
                        : version == CURL_HTTP_VERSION_1_1 ? "HTTP/1.1"
                        : version == CURL_HTTP_VERSION_2_0 ? "HTTP/2"
                        : version == CURL_HTTP_VERSION_3   ? "HTTP/3"
                                                           : "";
        if (connects <= 0 || !options_.observer) return;
        std::lock_guard lock(mutex_);
        for (long i = 0; i < connects; ++i) opened_.push_back({origin, warmUp});
    }

    struct Entry {
        std::shared_ptr<Transfer> transfer;
        std::weak_ptr<HttpRequest> request;  // weak: letting go of the request cancels it
    };
    struct WarmUp {
        std::size_t seen = 0;  // answer bytes
        std::string origin;
    };
    struct KnownOrigin {
        Protocol protocol = Protocol::Unknown;
        int learning = 0;         // transfers started while its protocol was not known
        bool opensAhead = false;  // its first transfer asked for connections ahead
        int warming = 0;          // warm-ups running
        int freed = 0;            // connections come free while they ran, not yet taken
    };

    // ---- worker thread ----

    void Run() {
        // Loaded here, not in the constructor, so that the first request can be queued while
        // the system store is read.
        std::string storeError;
        trustStore_ = TrustStore(options_.caBundlePath, &storeError);
        if (!trustStore_) {
            std::lock_guard lock(mutex_);
            setupError_ = storeError;
        }

        std::map<CURL*, std::shared_ptr<Transfer>> active;
        std::deque<std::shared_ptr<Transfer>> waiting;  // not started yet: no handle, no buffer
        std::map<CURL*, WarmUp> warming;                // warm-ups running
        for (;;) {
            std::vector<std::shared_ptr<Transfer>> start, cancel;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                start.swap(toStart_);
                cancel.swap(toCancel_);
            }
            const auto now = std::chrono::steady_clock::now();
            for (auto& transfer : start) {
                transfer->queued = now;
                transfer->queuedOrigin = OriginKey(transfer->url);
            }
            waiting.insert(waiting.end(), start.begin(), start.end());
            for (auto& transfer : cancel) {
                if (!transfer->easy) continue;  // never started (dropped when its turn comes) or finished
                auto it = active.find(transfer->easy);
                if (it == active.end()) continue;
                curl_multi_remove_handle(multi_, transfer->easy);
                transfer->ReleaseCurl();
                active.erase(it);
                Learn(*transfer, true, warming);
            }
            // When the first transfer held back for a warm connection stops waiting for it.
            std::optional<std::chrono::steady_clock::time_point> waitEnds;
            for (auto next = waiting.begin();
                 next != waiting.end() && static_cast<int>(active.size()) < policy_.maxTransfersInFlight;) {
                if (!(*next)->cancelled && WaitsForWarmConnection(**next, now)) {
                    const auto ends = (*next)->queued + options_.warmConnectionWait;
                    waitEnds = waitEnds ? std::min(*waitEnds, ends) : ends;
                    ++next;
                    continue;
                }
                auto transfer = std::move(*next);
                next = waiting.erase(next);
                if (transfer->cancelled) continue;
                if (!trustStore_) {
                    transfer->Fail(HttpErrorKind::ClientSetup, storeError);
                    PushFinished(std::move(transfer));
                } else if (Start(*transfer)) {
                    active.emplace(transfer->easy, transfer);
                    Started(*transfer);
                } else {
                    transfer->ReleaseCurl();
                    PushFinished(std::move(transfer));
                }
            }

            int running = 0;
            curl_multi_perform(multi_, &running);
            bool ended = false;  // a slot or a connection came free: a waiting transfer may start now
            for (auto& [easy, transfer] : active)
                if (transfer->connected != Protocol::Unknown) ended = Learn(*transfer, false, warming) || ended;
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                if (auto warm = warming.find(message->easy_handle); warm != warming.end()) {
                    NoteExchange(message->easy_handle, warm->second.origin, true, nullptr);
                    ConnectionFreed(warm->second.origin, true);
                    ended = true;
                    warming.erase(warm);
                    CURL* easy = message->easy_handle;  // the message is gone once the handle is removed
                    curl_multi_remove_handle(multi_, easy);
                    curl_easy_cleanup(easy);
                    continue;
                }
                auto it = active.find(message->easy_handle);
                if (it == active.end()) continue;
                auto transfer = it->second;
                active.erase(it);
                const CURLcode code = message->data.result;
                NoteExchange(transfer->easy, OriginKey(transfer->url), false, &transfer->protocol);
                const std::string redirect = RedirectTarget(*transfer, code);
                const bool stale = StaleConnection(*transfer, code);
                curl_multi_remove_handle(multi_, transfer->easy);
                if ((!redirect.empty() && FollowRedirect(*transfer, redirect)) || (stale && StartAgain(*transfer))) {
                    active.emplace(transfer->easy, transfer);
                    continue;
                }
                if (transfer->result == HttpResult::InProgress) Finish(*transfer, code);
                Learn(*transfer, true, warming);
                ConnectionFreed(OriginKey(transfer->url), false);
                ended = true;
                transfer->ReleaseCurl();
                PushFinished(std::move(transfer));
            }
            curl_multi_poll(multi_, nullptr, 0, ended && !waiting.empty() ? 0 : PollTimeoutMs(waitEnds), nullptr);
        }
        for (auto& [easy, transfer] : active) {
            curl_multi_remove_handle(multi_, easy);
            transfer->ReleaseCurl();
        }
        for (auto& [easy, warm] : warming) {
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
        }
    }

    // The first transfer to an origin decides whether it gets connections ahead; the origin's
    // protocol is learned from the connection of one started before it was known.
    void Started(const Transfer& transfer) {
        const std::string key = OriginKey(transfer.url);
        if (key.empty()) return;
        auto found = origins_.find(key);
        if (found == origins_.end()) {
            if (origins_.size() >= kMaxKnownOrigins) return;
            found = origins_.emplace(key, KnownOrigin{}).first;
            found->second.opensAhead = transfer.requestOptions.opensConnectionsAhead;
        }
        if (found->second.protocol == Protocol::Unknown) ++found->second.learning;
    }

    // Once a transfer's connection is made, its origin's protocol is known: an HTTP/1.1 one gets
    // its connections ahead. True when that lets the origin's waiting transfers go.
    bool Learn(Transfer& transfer, bool ended, std::map<CURL*, WarmUp>& warming) {
        const Protocol protocol = std::exchange(transfer.connected, Protocol::Unknown);
        const auto found = origins_.find(OriginKey(transfer.url));
        if (found == origins_.end() || found->second.protocol != Protocol::Unknown) return false;
        KnownOrigin& origin = found->second;
        if (protocol == Protocol::Unknown) {
            // Ended without a connection: the next waiting transfer tries.
            if (ended && origin.learning > 0) --origin.learning;
            return ended;
        }
        origin.protocol = protocol;
        if (protocol == Protocol::Http1 && origin.opensAhead) WarmConnections(transfer, found->first, warming);
        return true;
    }

    // Opens warmConnections_ more connections to an HTTP/1.1 origin, made exactly as the
    // transfer's own (address rules passed, certificate and host name verified against the same
    // trust store); a transfer's certificate handler is still asked when it takes one.
    void WarmConnections(const Transfer& transfer, const std::string& key, std::map<CURL*, WarmUp>& warming) {
        for (int i = 0; i < warmConnections_; ++i) {
            CURL* easy = curl_easy_init();
            if (!easy) return;
            SetConnectionOptions(easy, transfer.url);
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "OPTIONS");
            curl_easy_setopt(easy, CURLOPT_REQUEST_TARGET, "*");
            curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
            // Each a connection of its own, not the first transfer's come idle.
            curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DiscardWarmUpAnswer);
            // One never answered does not hold its connection for the client's life.
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kWarmUpTimeoutMs);
            WarmUp& warm = warming[easy];
            warm.origin = key;
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &warm.seen);
            if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
                warming.erase(easy);
                curl_easy_cleanup(easy);
                return;
            }
            ++origins_[key].warming;
        }
    }

    static std::string OriginKey(const std::string& url) {
        const auto origin = OriginOf(url);
        return origin ? origin->scheme + "://" + origin->host + ":" + std::to_string(origin->port) : std::string();
    }

    // While its origin's protocol is being learned, or its connections are warming and none has
    // come free, a transfer waits rather than opening a connection of its own: on HTTP/2 it
    // takes a stream of the one connection, and a warming connection has mostly spent the round
    // trips a new one costs. Never longer than the options' warmConnectionWait.
    bool WaitsForWarmConnection(const Transfer& transfer, std::chrono::steady_clock::time_point now) {
        const auto found = origins_.find(transfer.queuedOrigin);
        if (found == origins_.end()) return false;
        if (found->second.protocol == Protocol::Unknown && found->second.learning > 0)
            return now - transfer.queued < options_.warmConnectionWait;
        if (found->second.warming == 0) return false;
        if (found->second.freed > 0) {
            --found->second.freed;
            return false;
        }
        return now - transfer.queued < options_.warmConnectionWait;
    }

    // A warm-up or a transfer to the origin ended: its connection can take a waiting transfer.
    void ConnectionFreed(const std::string& origin, bool warmUp) {
        const auto found = origins_.find(origin);
        if (found == origins_.end() || found->second.warming == 0) return;
        if (warmUp) --found->second.warming;
        ++found->second.freed;
    }

    // Until a transfer held back for a warm connection stops waiting for it; at most the idle wait.
    int PollTimeoutMs(std::optional<std::chrono::steady_clock::time_point> waitEnds) const {
        const std::chrono::milliseconds idle = options_.idleWait;
        if (!waitEnds) return static_cast<int>(idle.count());
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*waitEnds - std::chrono::steady_clock::now());
        return static_cast<int>(std::clamp(left, std::chrono::milliseconds(1), idle).count());
    }

    // What decides which connection a transfer gets: a warm-up and a transfer to one origin
    // are made alike, so the transfer can take the warmed connection.
    void SetConnectionOptions(CURL* easy, const std::string& url) {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, policy_.allowPlainHttp ? "http,https" : "https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        if (share_) curl_easy_setopt(easy, CURLOPT_SHARE, share_);
        // Always verified: chain, validity and host name, against the one trust store this
        // client shares with VerifyServerCertificate (set in OnSslContext); curl loads none.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &CurlHttpClient::OnSslContext);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
        if (resolve_) curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve_);
    }

    // A transfer sent from a worker is answered here, on this thread, and only told of in the
    // network step.
    void PushFinished(std::shared_ptr<Transfer> transfer) {
        if (!transfer->answered) {
            std::lock_guard lock(mutex_);
            finished_.push_back(std::move(transfer));
            return;
        }
        if (transfer->cancelled) return;
        {
            std::lock_guard lock(mutex_);
            if (options_.observer || (options_.logs && !transfer->notice.empty()))
                workerNotes_.push_back({true, Exchange(*transfer), transfer->notice});
        }
        transfer->answered(Response(*transfer));
    }

    static bool Refuse(Transfer& transfer, HttpErrorKind kind, std::string message) {
        transfer.Fail(kind, message);
        if (transfer.result == HttpResult::Refused) transfer.notice = std::move(message);
        return false;
    }

    // The absolute address a finished hop redirects to, or "" when it does not.
    static std::string RedirectTarget(Transfer& transfer, CURLcode code) {
        const bool bodySkipped = transfer.stop == Stop::RedirectBodySkipped;
        if ((code != CURLE_OK && !bodySkipped) || !transfer.rejection.empty() || !IsRedirectStatus(transfer.status))
            return {};
        // Read from the header, not from curl: a redirect whose body was skipped ends in an error.
        const auto location = transfer.headers.find("location");
        if (location == transfer.headers.end()) return {};
        return ResolveLocation(transfer.url, location->second);
    }

    // A kept-alive connection the server had closed just as it was reused: nothing arrived, and
    // a request without a body is sent once more on a fresh connection.
    static bool StaleConnection(Transfer& transfer, CURLcode code) {
        if (transfer.retried || transfer.stop != Stop::None || !transfer.rejection.empty()) return false;
        if (code != CURLE_SEND_ERROR && code != CURLE_RECV_ERROR && code != CURLE_GOT_NOTHING) return false;
        if (transfer.method != "GET" && transfer.method != "HEAD") return false;
        long connects = 1;
        curl_easy_getinfo(transfer.easy, CURLINFO_NUM_CONNECTS, &connects);
        return connects == 0 && transfer.status == 0;
    }

    bool StartAgain(Transfer& transfer) {
        transfer.retried = true;
        transfer.ReleaseCurl();
        transfer.ResetResponse();
        std::fill(std::begin(transfer.errorBuffer), std::end(transfer.errorBuffer), '\0');
        return Start(transfer);
    }

    // Starts the next hop on the same transfer; false (with the outcome filled in) when the
    // redirect is not followed.
    bool FollowRedirect(Transfer& transfer, const std::string& target) {
        const bool checksCertificate = static_cast<bool>(transfer.requestOptions.certificateHandler);
        if (transfer.redirects >= policy_.maxRedirects)
            return Refuse(
                transfer, HttpErrorKind::AddressRule,
                "Refused redirect: more than " + std::to_string(policy_.maxRedirects) + " redirects: " + target);
        const RedirectStep step = NextRedirect(transfer.url, transfer.method, transfer.status, target,
                                               policy_.allowPlainHttp, checksCertificate);
        if (!step.refusal.empty()) return Refuse(transfer, HttpErrorKind::AddressRule, step.refusal);
        transfer.ReleaseCurl();
        transfer.ResetResponse();
        ++transfer.redirects;
        transfer.url = step.url;
        transfer.method = step.method;
        transfer.sendBody = transfer.sendBody && step.keepBody;
        transfer.sendHeaders = transfer.sendHeaders && step.keepHeaders;
        return Start(transfer);
    }

    // False (with the outcome filled in) when the hop cannot be started.
    bool Start(Transfer& transfer) {
        const auto& requestOptions = transfer.requestOptions;
        if (std::string refusal = Refusal(transfer.url, policy_.allowPlainHttp,
                                          static_cast<bool>(requestOptions.certificateHandler));
            !refusal.empty())
            return Refuse(transfer, HttpErrorKind::AddressRule, std::move(refusal));
        for (const auto& [name, value] : requestOptions.headers) {
            if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos)
                return Refuse(transfer, HttpErrorKind::InvalidRequest, "Invalid request header \"" + name + "\"");
        }
        const std::string& method = transfer.method;
        if (method.empty() || HasLineBreak(method) || method.find(' ') != std::string::npos)
            return Refuse(transfer, HttpErrorKind::InvalidRequest, "Invalid request method \"" + method + "\"");

        CURL* easy = curl_easy_init();
        if (!easy) return Refuse(transfer, HttpErrorKind::ClientSetup, "Cannot create a transfer");
        transfer.easy = easy;

        SetConnectionOptions(easy, transfer.url);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
        // Every encoding curl can undo; the decoded size is bounded in OnBody.
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        if (transfer.retried) curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &OnConnected);
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer);
        // Started while another transfer's connection to the origin is being made, it waits to
        // take a stream of that one if it turns out to speak HTTP/2.
        curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);

        const std::string& body = requestOptions.body;
        if (method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            if (method == "POST" || (transfer.sendBody && !body.empty())) {
                const std::size_t size = transfer.sendBody ? body.size() : 0;
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
            }
            if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        bool hasExpect = false;
        if (transfer.sendHeaders) {
            for (const auto& [name, value] : requestOptions.headers) {
                const std::string line = value.empty() ? name + ";" : name + ": " + value;
                transfer.requestHeaders = curl_slist_append(transfer.requestHeaders, line.c_str());
                hasExpect = hasExpect || Lower(name) == "expect";
            }
        }
        // No "Expect: 100-continue" round trip for larger bodies unless asked for.
        if (!hasExpect) transfer.requestHeaders = curl_slist_append(transfer.requestHeaders, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.requestHeaders);

        if (curl_multi_add_handle(multi_, easy) != CURLM_OK)
            return Refuse(transfer, HttpErrorKind::ClientSetup, "Cannot start the transfer");
        return true;
    }

    static void Finish(Transfer& transfer, CURLcode code) {
        if (transfer.status == 0) curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &transfer.status);
        if (!transfer.rejection.empty()) {
            transfer.Fail(transfer.rejectionKind, transfer.rejection);
            if (transfer.result == HttpResult::Refused) transfer.notice = transfer.rejection;
        } else if (transfer.stop == Stop::OverLimit) {
            transfer.Fail(HttpErrorKind::BodyLimit, transfer.error);
            transfer.notice = transfer.error;
        } else if (code != CURLE_OK && transfer.stop == Stop::None) {
            std::string message = Trim(transfer.errorBuffer);
            if (message.empty()) message = curl_easy_strerror(code);
            transfer.Fail(FailureKind(code), std::move(message));
        } else if (transfer.status >= 400) {
            std::string phrase = platform::ReasonPhrase(transfer.status);
            if (phrase.empty()) phrase = transfer.statusReason;
            transfer.Fail(HttpErrorKind::Status,
                          std::to_string(transfer.status) + (phrase.empty() ? "" : " " + phrase));
        } else {
            transfer.result = HttpResult::Success;
        }
        if (transfer.result != HttpResult::Success && transfer.result != HttpResult::ProtocolError) {
            // A broken or refused transfer hands over nothing of what arrived.
            transfer.body.clear();
            transfer.body.shrink_to_fit();
        }
    }

    static CURLcode OnSslContext(CURL*, void* sslContext, void* user) {
        auto& client = *static_cast<CurlHttpClient*>(user);
        if (!client.trustStore_) return CURLE_SSL_CACERT_BADFILE;
        SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), client.trustStore_.get());
        return CURLE_OK;
    }

    // A launch talks to a few origins; past these, no more connections are opened ahead.
    static constexpr std::size_t kMaxKnownOrigins = 8;

    HttpClientOptions options_;
    const HttpPolicy policy_;
    const int warmConnections_ = WarmConnectionsFromSettings();
    StorePtr trustStore_;  // worker only, once loaded
    std::string setupError_;
    curl_slist* resolve_ = nullptr;
    CURLM* multi_ = nullptr;
    CURLSH* share_ = nullptr;  // TLS sessions resumed across this client's connections
    std::thread worker_;
    std::map<std::string, KnownOrigin> origins_;  // worker only

    // Main thread only.
    bool announcePlainHttp_ = policy_.allowPlainHttp;
    std::map<std::uint64_t, Entry> inFlight_;

    // Shared with the worker and the threads that send from workers.
    std::atomic<std::uint64_t> nextId_{1};
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Transfer>> toStart_;
    std::vector<std::shared_ptr<Transfer>> toCancel_;
    std::vector<std::shared_ptr<Transfer>> finished_;
    std::vector<OpenedConnection> opened_;  // since the last network step
    std::vector<WorkerNote> workerNotes_;   // since the last network step
    bool stopping_ = false;
};

}  // namespace

std::unique_ptr<platform::HttpClient> MakeCurlHttpClient(HttpClientOptions options) {
    return std::make_unique<CurlHttpClient>(std::move(options));
}

}  // namespace kestro::backends::http
