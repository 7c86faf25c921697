#pragma once

// Private to the HTTP platform kind: shared OpenSSL helpers of the curl client and of
// VerifyServerCertificate.

#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace kestro::backends::http::http_detail {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

struct X509StackFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackFree>;

struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;

// The trust store of a CA bundle: the system store plus the bundle's certificates (none for
// ""). Loaded once per bundle contents and shared by the client's connections and by
// VerifyServerCertificate. Null with *error when the bundle cannot be used.
StorePtr TrustStore(const std::string& bundlePath, std::string* error);

// CA certificates that servers sent along with their leaf (a chain's intermediates). A
// certificate handler only gets the leaf; VerifyServerCertificate offers these as untrusted
// helpers to build the chain, the way browsers keep an intermediate cache. They add no
// trust: a chain must still end at a trusted root and every signature must verify.
void RememberIntermediates(STACK_OF(X509) * peerChain);
X509StackPtr KnownIntermediates();

}  // namespace kestro::backends::http::http_detail
