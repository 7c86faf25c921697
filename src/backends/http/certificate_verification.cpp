/*
 * Checks a server's DER certificate against a host name with OpenSSL, trusting the system's CA
 * certificates plus an optional bundle. Two process-wide caches, each under its own mutex, serve
 * every caller: trust stores by bundle, and CA certificates seen in peers' chains.
 * VerifyServerCertificate receives the leaf alone, so intermediates must have been given to
 * RememberIntermediates beforehand for a chain that needs them to build.
 */
#include "kestro/backends/http/openssl_certificate_verifier.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "kestro/backends/http/tls_trust.h"
#include "kestro/platform/http/http_client.h"

namespace kestro::backends::http {
namespace http_detail {

namespace {

// Reports the oldest queued error and empties the rest, so that a later failure on this thread
// does not report a leftover.
std::string OpenSslErrorText() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown OpenSSL error";
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    return buffer;
}

// An empty file counts as read; it is ParsePem that turns it down, for holding no certificate.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Appends to out, and succeeds only when this call added at least one certificate. The BIO reads
// pem in place without copying, so pem must stay unchanged until the BIO is freed.
bool ParsePem(const std::string& pem, std::vector<X509Ptr>& out) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return false;
    const std::size_t before = out.size();
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) out.emplace_back(cert);
    ERR_clear_error();  // the end of the data reads as an error
    BIO_free(bio);
    return out.size() > before;
}

// The system's CA certificates. Through the hashed directory when there is one: a root is
// read only when a chain needs it, where the CA file would be parsed whole (about a hundred
// and fifty certificates) before the first connection.
bool AddSystemStore(X509_STORE* store) {
    // A variable that is set but empty counts as unset.
    const char* variable = std::getenv(X509_get_default_cert_dir_env());
    const std::string directory = variable && *variable ? variable : X509_get_default_cert_dir();
    std::error_code ec;
    if (std::filesystem::is_directory(directory, ec) && X509_STORE_load_path(store, directory.c_str()) == 1)
        return true;
    return X509_STORE_set_default_paths(store) == 1;
}

// A trust store per CA bundle (system default paths plus the bundle), reused while the
// bundle's contents stay the same: loading the system file costs milliseconds per call.
class StoreCache {
public:
    // The caller gets a reference of its own, or null with the reason in error when error is
    // given. The bundle is read on each call, before the lock, so a changed file is noticed and
    // slow reading does not hold up other threads.
    StorePtr Get(const std::string& bundlePath, std::string* error) {
        std::string contents;
        if (!bundlePath.empty() && !ReadFile(bundlePath, contents)) {
            if (error) *error = "Cannot read the CA bundle " + bundlePath;
            return nullptr;
        }
        // Held while a store is built too, so two threads asking for the same new bundle load it
        // once.
        std::lock_guard lock(mutex_);
        // The contents are part of the key: an edited bundle under the same path misses the old
        // entry and gets a new store.
        const auto key = std::make_pair(bundlePath, contents);
        if (auto it = stores_.find(key); it != stores_.end()) return Share(it->second.get());

        StorePtr store(X509_STORE_new());
        if (!store || !AddSystemStore(store.get())) {
            if (error) *error = "Cannot load the system trust store: " + OpenSslErrorText();
            return nullptr;
        }
        // The chain rules curl applies to a store of its own.
        X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_TRUSTED_FIRST);
        if (!bundlePath.empty()) {
            std::vector<X509Ptr> certs;
            if (!ParsePem(contents, certs)) {
                if (error) *error = "The CA bundle " + bundlePath + " holds no PEM certificate";
                return nullptr;
            }
            // The store takes its own reference to each certificate, so certs may release theirs
            // at the end of the block.
            for (auto& cert : certs) X509_STORE_add_cert(store.get(), cert.get());
            ERR_clear_error();
        }
        // The seventeenth distinct key empties the map of its sixteen stores and is then added
        // alone.
        if (stores_.size() >= kMaxStores) stores_.clear();  // holders keep their own references
        return Share(stores_.emplace(key, std::move(store)).first->second.get());
    }

private:
    // For a store just built the count goes from 1 to 2: one reference for the map, one for the
    // caller, so clearing the map leaves the caller's store valid.
    static StorePtr Share(X509_STORE* store) {
        X509_STORE_up_ref(store);
        return StorePtr(store);
    }

    static constexpr std::size_t kMaxStores = 16;
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, StorePtr> stores_;
};

StoreCache& Stores() {
    static StoreCache* cache = new StoreCache;  // never destroyed: worker threads may still verify at exit
    return *cache;
}

// CA certificates that servers sent in their handshakes, oldest first. They only help to build a
// chain: verification receives them as untrusted, so holding one here does not make it a trust
// anchor.
class IntermediateCache {
public:
    void Add(STACK_OF(X509) * chain) {
        if (!chain) return;
        std::lock_guard lock(mutex_);
        // Index 0 is the server's own certificate; only CA certificates are kept.
        for (int i = 1; i < sk_X509_num(chain); ++i) {
            X509* cert = sk_X509_value(chain, i);
            if (!cert || X509_check_ca(cert) == 0) continue;
            bool known = false;
            for (const auto& held : certs_) {
                if (X509_cmp(held.get(), cert) == 0) {
                    known = true;
                    break;
                }
            }
            if (known) continue;
            // The chain only lends its certificates, so the cache needs a reference of its own to
            // outlive the connection.
            X509_up_ref(cert);
            certs_.emplace_back(cert);
            // The 257th certificate pushes out the one learned first.
            if (certs_.size() > kMaxCertificates) certs_.pop_front();
        }
    }

    // Copies the list with a reference per certificate, so a verification can use it without the
    // lock while Add drops entries.
    X509StackPtr Snapshot() {
        X509StackPtr stack(sk_X509_new_null());
        std::lock_guard lock(mutex_);
        for (const auto& cert : certs_) {
            X509_up_ref(cert.get());
            sk_X509_push(stack.get(), cert.get());
        }
        return stack;
    }

private:
    static constexpr std::size_t kMaxCertificates = 256;
    std::mutex mutex_;
    std::deque<X509Ptr> certs_;
};

IntermediateCache& Intermediates() {
    static IntermediateCache* cache = new IntermediateCache;
    return *cache;
}

// Expects an IPv6 address without brackets. The 16 bytes fit an IPv6 address; an IPv4 one uses 4
// of them.
bool IsIpAddress(const std::string& host) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

StorePtr TrustStore(const std::string& bundlePath, std::string* error) { return Stores().Get(bundlePath, error); }

void RememberIntermediates(STACK_OF(X509) * peerChain) { Intermediates().Add(peerChain); }

X509StackPtr KnownIntermediates() { return Intermediates().Snapshot(); }

}  // namespace http_detail

bool VerifyServerCertificate(std::span<const std::uint8_t> leafDer, const std::string& hostName,
                             const std::string& caBundlePath, std::string* error) {
    using namespace http_detail;
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };

    // d2i_X509 moves cursor past what it parsed. With 1000 bytes of certificate and one more
    // behind it, cursor stops at 1000 instead of 1001 and the data is refused.
    const unsigned char* cursor = leafDer.data();
    X509Ptr leaf(d2i_X509(nullptr, &cursor, static_cast<long>(leafDer.size())));
    if (!leaf || cursor != leafDer.data() + leafDer.size()) {
        ERR_clear_error();
        return fail("The data is not a DER certificate");
    }

    std::string host = hostName;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) return fail("No host name to check the certificate against");

    // TrustStore has already written the reason to error, so this returns without fail, which
    // would replace it.
    const StorePtr store = TrustStore(caBundlePath, error);
    if (!store) return false;

    // The context borrows this stack, the store and the leaf. All three are declared before it and
    // so are destroyed after it.
    X509StackPtr untrusted = KnownIntermediates();
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1)
        return fail("Cannot set up the certificate check: " + OpenSslErrorText());

    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    // A certificate whose extensions rule out use as a TLS server fails, even if its chain is
    // good.
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    // The same chain rules as the client's TLS layer (curl sets these too).
    X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_TRUSTED_FIRST);
    // An address is matched against the certificate's IP entries, a name against its DNS names, so
    // the two need different parameters.
    if (IsIpAddress(host)) {
        if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) return fail("Invalid IP address " + host);
    } else {
        // A wildcard must be the whole label: *.example.com can match, w*.example.com cannot.
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1)
            return fail("Invalid host name " + host);
    }

    // Chain, dates, purpose and host are judged together in this call. Only 1 is success; 0 and
    // negative values both fall through to the failure below.
    const int verified = X509_verify_cert(context.get());
    if (verified == 1) {
        if (error) error->clear();
        return true;
    }
    const int code = X509_STORE_CTX_get_error(context.get());
    ERR_clear_error();
    return fail(X509_verify_cert_error_string(code));
}

}  // namespace kestro::backends::http
