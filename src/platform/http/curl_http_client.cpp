// The desktop HTTP client: libcurl's multi interface driven by one worker thread. Transfers
// run in the background; Poll (the engine's network step, main thread) hands finished ones
// to their requests. Certificates are always verified; there is no switch to turn that off.

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <thread>

#include "platform/http/http_client.h"
#include "platform/http/tls_trust.h"

namespace engine {

namespace http_detail {

// Uses curl's own URL parser, so the host is read by the same rules as the transfer's. Text that
// does not parse, or has no host, gives an empty string.
std::string UrlHost(const std::string& url) {
    std::string host;
    CURLU* parsed = curl_url();
    if (!parsed) return host;
    char* part = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) {
        host = part;
        // The part was allocated by curl and has to be released by it.
        curl_free(part);
    }
    curl_url_cleanup(parsed);
    // An IPv6 literal comes back in brackets, which are removed to leave the bare address.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return host;
}

}  // namespace http_detail

namespace {

using namespace http_detail;

constexpr const char* kRejectedByHandler = "Certificate rejected by handler";

// Global setup must happen once before other curl calls, however many clients are made.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Inner spaces stay: " a b\r\n" becomes "a b". Header lines arrive with their line ending, which
// this removes.
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// A line break inside a method, header name or value would end the line early and let the rest
// pass as another line of the request.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// One transfer. Created on the main thread; while it runs only the worker touches the curl
// side and the response fields; it reaches the main thread again through the finished list
// (under the client's mutex), after the worker is done with it.
struct Transfer {
    std::uint64_t id = 0;
    // Curl keeps a pointer into this body rather than a copy, so it must stay unchanged while the
    // transfer runs.
    HttpRequestOptions requestOptions;

    CURL* easy = nullptr;
    curl_slist* requestHeaders = nullptr;
    // Curl writes here through a raw pointer, one reason why a Transfer stays at one address
    // behind a shared_ptr.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string rejection;  // set when the certificate handler refused the connection

    HttpResult result = HttpResult::InProgress;
    long status = 0;
    std::string error;
    std::vector<std::uint8_t> body;
    std::map<std::string, std::string> headers;
    std::string statusReason;  // as the server sent it, for statuses without a standard phrase

    // Set by the main thread and read by the worker and its callbacks without the mutex, hence
    // atomic.
    std::atomic<bool> cancelled{false};

    // The handle goes first because it still refers to the header list. Clearing both pointers
    // lets the destructor call this again without freeing twice. A handle added to the multi must
    // be removed from it before this is called.
    void ReleaseCurl() {
        if (easy) curl_easy_cleanup(easy);
        easy = nullptr;
        if (requestHeaders) curl_slist_free_all(requestHeaders);
        requestHeaders = nullptr;
    }
    ~Transfer() { ReleaseCurl(); }
};

// Send registers a request and queues its Transfer; the worker in Run starts it, drives it and
// queues it as finished; Poll completes the request. The main thread and the worker exchange
// transfers through three lists under mutex_, and curl_multi_wakeup cuts the worker's wait short
// when there is something new. The multi handle belongs to the worker while it runs, apart from
// those wakeups.
class CurlHttpClient final : public HttpClient {
public:
    // Nothing is thrown for a failed setup: the message is kept and every later Send fails with
    // it. The certificates and the resolve list are filled before the thread starts, because the
    // worker reads them without a lock.
    explicit CurlHttpClient(HttpClientOptions options) : options_(std::move(options)) {
        InitCurlOnce();
        if (!options_.caBundlePath.empty()) {
            std::string error;
            if (!LoadPemCertificates(options_.caBundlePath, extraCas_, &error)) setupError_ = error;
        }
        for (const auto& entry : options_.resolve) resolve_ = curl_slist_append(resolve_, entry.c_str());
        multi_ = curl_multi_init();
        if (!multi_) setupError_ = "Cannot create the HTTP transfer engine";
        if (multi_) worker_ = std::thread([this] { Run(); });
    }

    // The worker must be joined before the multi handle and the resolve list are freed, since it
    // uses both. It detaches its remaining transfers itself on the way out.
    ~CurlHttpClient() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        if (multi_) curl_multi_wakeup(multi_);
        if (worker_.joinable()) worker_.join();
        if (multi_) curl_multi_cleanup(multi_);
        if (resolve_) curl_slist_free_all(resolve_);
    }

    // Returns at once, with no network work done on the caller's thread. The entry is registered
    // before the worker can see the transfer, so Poll finds it however soon the transfer ends.
    std::shared_ptr<HttpRequest> Send(HttpRequestOptions requestOptions) override {
        auto request = std::make_shared<HttpRequest>(requestOptions);
        auto transfer = std::make_shared<Transfer>();
        transfer->id = nextId_++;
        transfer->requestOptions = std::move(requestOptions);
        inFlight_.emplace(transfer->id, Entry{transfer, request});
        {
            std::lock_guard lock(mutex_);
            if (!setupError_.empty()) {
                // Still seen done only in the network step, like any other failure.
                transfer->result = HttpResult::ConnectionError;
                transfer->error = setupError_;
                finished_.push_back(transfer);
                return request;
            }
            toStart_.push_back(transfer);
        }
        // Without this the worker could sleep on for up to a second before it sees the new
        // transfer.
        curl_multi_wakeup(multi_);
        return request;
    }

    // First completes what has finished, then looks for requests that were let go or aborted and
    // passes their transfers to the worker for removal. Both steps work on inFlight_, so this
    // belongs on the same thread as Send.
    void Poll() override {
        std::vector<std::shared_ptr<Transfer>> done;
        {
            std::lock_guard lock(mutex_);
            // The list is swapped out so that no request is completed while the mutex is held.
            done.swap(finished_);
        }
        for (auto& transfer : done) {
            auto it = inFlight_.find(transfer->id);
            // Cancelled by an earlier Poll after the worker had already finished it; the result is
            // dropped.
            if (it == inFlight_.end()) continue;
            auto request = it->second.request.lock();
            inFlight_.erase(it);
            // A request released or aborted meanwhile is never completed.
            if (!request || request->isDone()) continue;
            request->Complete(transfer->result, transfer->status, std::move(transfer->error),
                              std::move(transfer->body), std::move(transfer->headers));
        }

        std::vector<std::shared_ptr<Transfer>> cancel;
        for (auto it = inFlight_.begin(); it != inFlight_.end();) {
            auto request = it->second.request.lock();
            if (!request || request->isDone()) {
                // The flag takes effect at the next callback, even before the worker reads
                // toCancel_. It also stops a transfer that is still waiting in toStart_.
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

    // Counts a request until Poll has dealt with it, including one whose transfer is already over.
    int InFlight() const override { return static_cast<int>(inFlight_.size()); }

private:
    struct Entry {
        std::shared_ptr<Transfer> transfer;
        std::weak_ptr<HttpRequest> request;  // weak: letting go of the request cancels it
    };

    // ---- worker thread ----

    void Run() {
        // Holds a reference to each running transfer, because curl itself knows only raw pointers
        // to it.
        std::map<CURL*, std::shared_ptr<Transfer>> active;
        for (;;) {
            std::vector<std::shared_ptr<Transfer>> start, cancel;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                // Taking both lists whole keeps the lock short; curl is then called without it.
                start.swap(toStart_);
                cancel.swap(toCancel_);
            }
            for (auto& transfer : start) {
                // Nothing is reported for it: Poll removed its entry when it set the flag.
                if (transfer->cancelled) continue;
                if (Start(*transfer)) {
                    active.emplace(transfer->easy, transfer);
                } else {
                    // Start may fail after it has created the handle, so the handle is released
                    // here, before the main thread gets the transfer.
                    transfer->ReleaseCurl();
                    PushFinished(std::move(transfer));
                }
            }
            for (auto& transfer : cancel) {
                if (!transfer->easy) continue;  // never started or already finished
                auto it = active.find(transfer->easy);
                if (it == active.end()) continue;
                // A handle has to leave the multi before it is cleaned up.
                curl_multi_remove_handle(multi_, transfer->easy);
                transfer->ReleaseCurl();
                active.erase(it);
            }

            int running = 0;
            curl_multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                auto it = active.find(message->easy_handle);
                if (it == active.end()) continue;
                // This copy keeps the transfer alive once its map entry is erased.
                auto transfer = it->second;
                active.erase(it);
                // Reads the status from the handle and the result from the message, so it must
                // come before the handle is removed and released.
                Finish(*transfer, message->data.result);
                curl_multi_remove_handle(multi_, transfer->easy);
                transfer->ReleaseCurl();
                PushFinished(std::move(transfer));
            }
            // Waits for socket activity, a curl timer or a wakeup, at most 1000 ms.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        // Transfers still running at shutdown are dropped without an outcome.
        for (auto& [easy, transfer] : active) {
            curl_multi_remove_handle(multi_, easy);
            transfer->ReleaseCurl();
        }
    }

    // The worker must not touch the transfer after this, as the main thread may already be moving
    // its contents out.
    void PushFinished(std::shared_ptr<Transfer> transfer) {
        std::lock_guard lock(mutex_);
        finished_.push_back(std::move(transfer));
    }

    // False (with the outcome filled in) when the transfer cannot be started.
    bool Start(Transfer& transfer) {
        const auto& requestOptions = transfer.requestOptions;
        // Fills in the outcome and returns false, so a failed check can return its result
        // directly.
        auto refuse = [&](std::string message) {
            transfer.result = HttpResult::ConnectionError;
            transfer.error = std::move(message);
            return false;
        };
        // Checked before a handle exists. A colon in the name would move the split: "A:B" with
        // value "c" would be read as header A with value "B: c".
        for (const auto& [name, value] : requestOptions.headers) {
            if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos)
                return refuse("Invalid request header \"" + name + "\"");
        }

        CURL* easy = curl_easy_init();
        if (!easy) return refuse("Cannot create a transfer");
        transfer.easy = easy;

        // Curl copies this string, unlike the body and the header list below.
        curl_easy_setopt(easy, CURLOPT_URL, requestOptions.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        // Keeps curl from using signals for timeouts, which do not suit a program with several
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Any other scheme, such as file, is refused, and the next line holds redirects to the
        // same two.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 32L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Kestro/1.0");
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlHttpClient::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlHttpClient::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);

        // Always verified: chain, validity and host name. The system store stays in use; the
        // CA bundle of the options is added to each connection's store.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // 2 requires the certificate to match the host name.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // The system CA file only, no CA directory: with a directory curl skips its CA cache and
        // parses the whole system bundle (about 20 ms) for every new connection, one after the
        // other on the worker thread. The file holds the same certificates as the directory.
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        if (!extraCas_.empty()) {
            // Lets OnSslContext add the extra certificates before the handshake; `this` is passed
            // because they belong to the client.
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &CurlHttpClient::OnSslContext);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
        }
        if (requestOptions.certificateHandler) {
            // Installed only for requests with a handler; the others rely on curl's checks alone.
            curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &CurlHttpClient::OnConnected);
            curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer);
        }
        // The one list serves all transfers and stays owned by the client.
        if (resolve_) curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve_);

        if (requestOptions.method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (requestOptions.method == "HEAD") {
            // Asks for the headers only; without it curl would wait for a body that a HEAD
            // response does not have.
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            if (requestOptions.method.empty() || HasLineBreak(requestOptions.method) || requestOptions.method.find(' ') != std::string::npos)
                return refuse("Invalid request method \"" + requestOptions.method + "\"");
            if (requestOptions.method == "POST" || !requestOptions.body.empty()) {
                // The size is given explicitly, so a body with zero bytes in it is sent in full
                // instead of being cut at the first one.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requestOptions.body.size()));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, requestOptions.body.data());
            }
            // Changes only the word in the request line: a PUT with a body is sent like a POST
            // under the name PUT.
            if (requestOptions.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, requestOptions.method.c_str());
        }

        bool hasExpect = false;
        for (const auto& [name, value] : requestOptions.headers) {
            // Curl reads "Name:" with nothing after it as an order to leave the header out;
            // "Name;" is its form for sending one with an empty value.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            transfer.requestHeaders = curl_slist_append(transfer.requestHeaders, line.c_str());
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            hasExpect = hasExpect || lower == "expect";
        }
        // No "Expect: 100-continue" round trip for larger bodies unless asked for.
        if (!hasExpect) transfer.requestHeaders = curl_slist_append(transfer.requestHeaders, "Expect:");
        // The list is not copied, so it stays in the Transfer until ReleaseCurl.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.requestHeaders);

        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) return refuse("Cannot start the transfer");
        return true;
    }

    // A refusal by the handler is tested first, because curl reports it only as a generic abort.
    // Then come curl's own failures, then statuses from 400 up. A protocol error keeps its body,
    // so the caller can read what the server said.
    static void Finish(Transfer& transfer, CURLcode code) {
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &transfer.status);
        if (!transfer.rejection.empty()) {
            transfer.result = HttpResult::ConnectionError;
            transfer.error = transfer.rejection;
        } else if (code != CURLE_OK) {
            transfer.result = HttpResult::ConnectionError;
            // The buffer usually says more than the general text for the code, which serves when
            // the buffer is empty.
            transfer.error = Trim(transfer.errorBuffer);
            if (transfer.error.empty()) transfer.error = curl_easy_strerror(code);
        } else if (transfer.status >= 400) {
            transfer.result = HttpResult::ProtocolError;
            std::string phrase = ReasonPhrase(transfer.status);
            // If status 499 has no standard phrase and the server sent "Busy", the error reads
            // "499 Busy".
            if (phrase.empty()) phrase = transfer.statusReason;
            transfer.error = std::to_string(transfer.status) + (phrase.empty() ? "" : " " + phrase);
        } else {
            transfer.result = HttpResult::Success;
        }
        if (transfer.result == HttpResult::ConnectionError) {
            // A broken transfer hands over nothing of what arrived.
            transfer.body.clear();
        }
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        // Taking fewer bytes than were offered makes curl abort the transfer.
        if (transfer.cancelled) return 0;
        const size_t length = size * count;
        transfer.body.insert(transfer.body.end(), reinterpret_cast<std::uint8_t*>(data),
                             reinterpret_cast<std::uint8_t*>(data) + length);
        return length;
    }

    // Called by curl once for each header line, the status line and the closing blank line
    // included.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        const size_t length = size * count;
        if (transfer.cancelled) return 0;
        const std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            // A new response (after a redirect or an interim 1xx): its headers replace the
            // previous ones.
            transfer.headers.clear();
            transfer.statusReason.clear();
            // In "HTTP/1.1 404 Not Found" the first space precedes the code and the second the
            // phrase, which gives "Not Found". HTTP/2 sends no phrase, so the reason stays empty.
            const auto afterVersion = line.find(' ');
            if (afterVersion != std::string_view::npos) {
                const auto afterCode = line.find(' ', afterVersion + 1);
                if (afterCode != std::string_view::npos) transfer.statusReason = Trim(line.substr(afterCode + 1));
            }
            return length;
        }
        // The first colon splits the line, so a value may contain more of them. The blank line at
        // the end has none and is skipped.
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return length;
        std::string name = Trim(line.substr(0, colon));
        // Lower case makes names that differ only in letter case share one entry.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string value = Trim(line.substr(colon + 1));
        auto [it, inserted] = transfer.headers.emplace(name, value);
        // Repeated headers are joined in order of arrival: "a" and then "b" give "a, b".
        if (!inserted) it->second += ", " + value;
        return length;
    }

    // Called once the connection is made or reused, TLS handshake and curl's own checks
    // (chain, validity, host name) passed, and before anything of the request is sent.
    static int OnConnected(void* user, char*, char*, int, int) {
        auto& transfer = *static_cast<Transfer*>(user);
        // Stops a cancelled request before any of it reaches the server.
        if (transfer.cancelled) return CURL_PREREQFUNC_ABORT;
        return CheckCertificate(transfer) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
    }

    // Runs on the worker thread, and so does the handler it calls. Each refusal sets `rejection`,
    // from which Finish takes the error text.
    static bool CheckCertificate(Transfer& transfer) {
        if (!transfer.requestOptions.certificateHandler) return true;
        const curl_tlssessioninfo* info = nullptr;
        if (curl_easy_getinfo(transfer.easy, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || !info ||
            info->backend == CURLSSLBACKEND_NONE || !info->internals)
            return true;  // plain http: no certificate to show
        if (info->backend != CURLSSLBACKEND_OPENSSL) {
            transfer.rejection = "Certificate handler needs the OpenSSL backend";
            return false;
        }
        SSL* ssl = static_cast<SSL*>(info->internals);
        // Borrowed from the connection: it must not be freed here.
        X509* leaf = SSL_get0_peer_certificate(ssl);
        if (!leaf) {
            transfer.rejection = kRejectedByHandler;
            return false;
        }
        RememberIntermediates(SSL_get_peer_cert_chain(ssl));
        unsigned char* der = nullptr;
        // With a null `der`, OpenSSL allocates the buffer, which is why OPENSSL_free follows once
        // the bytes are copied.
        const int derLength = i2d_X509(leaf, &der);
        if (derLength <= 0) {
            // Clears this thread's OpenSSL error queue, so that a later TLS call does not report
            // the old error as its own.
            ERR_clear_error();
            transfer.rejection = kRejectedByHandler;
            return false;
        }
        std::vector<std::uint8_t> bytes(der, der + derLength);
        OPENSSL_free(der);

        // After a redirect the connected host may differ from the requested one, so the handler is
        // given the host of the current URL.
        const char* effectiveUrl = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
        const std::string host = UrlHost(effectiveUrl ? effectiveUrl : transfer.requestOptions.url);
        bool accepted = false;
        // An exception must not unwind through curl's C code; a handler that throws counts as a
        // refusal.
        try {
            accepted = transfer.requestOptions.certificateHandler(std::span<const std::uint8_t>(bytes), host);
        } catch (...) {
            accepted = false;
        }
        if (!accepted) transfer.rejection = kRejectedByHandler;
        return accepted;
    }

    // Adds the bundle to the store next to the certificates curl has put there. The store takes
    // its own references, so extraCas_ keeps its certificates for the next connection.
    static CURLcode OnSslContext(CURL*, void* sslContext, void* user) {
        auto& client = *static_cast<CurlHttpClient*>(user);
        X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
        if (!store) return CURLE_SSL_CERTPROBLEM;
        for (const auto& cert : client.extraCas_) X509_STORE_add_cert(store, cert.get());
        // A certificate that could not be added is passed over, and its error must not linger for
        // the handshake.
        ERR_clear_error();
        return CURLE_OK;
    }

    HttpClientOptions options_;
    std::vector<X509Ptr> extraCas_;  // read-only once the worker runs
    // Written only in the constructor, before the client is used, and empty when setup succeeded.
    std::string setupError_;
    curl_slist* resolve_ = nullptr;
    CURLM* multi_ = nullptr;
    std::thread worker_;

    // Main thread only.
    std::map<std::uint64_t, Entry> inFlight_;
    // Ids are not reused, so a late result cannot be matched to a newer request.
    std::uint64_t nextId_ = 1;

    // Shared with the worker.
    std::mutex mutex_;
    // The main thread fills this list and toCancel_, and the worker empties them; finished_ goes
    // the other way, except that Send adds setup failures to it.
    std::vector<std::shared_ptr<Transfer>> toStart_;
    std::vector<std::shared_ptr<Transfer>> toCancel_;
    std::vector<std::shared_ptr<Transfer>> finished_;
    // Read under the mutex at the top of each round of Run; transfers still waiting in toStart_
    // are then never started.
    bool stopping_ = false;
};

}  // namespace

// Returns a client even when its setup failed; the error shows on the requests sent through it.
std::unique_ptr<HttpClient> MakeCurlHttpClient(HttpClientOptions options) {
    return std::make_unique<CurlHttpClient>(std::move(options));
}

}  // namespace engine
