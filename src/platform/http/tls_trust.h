#pragma once

// Private to the HTTP platform kind: shared OpenSSL helpers of the curl client and of
// VerifyServerCertificate.

#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace engine::http_detail {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

struct X509StackFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackFree>;

// Every certificate of a PEM file. False with *error when the file cannot be read or holds
// no certificate.
bool LoadPemCertificates(const std::string& path, std::vector<X509Ptr>& out, std::string* error);

// CA certificates that servers sent along with their leaf (a chain's intermediates). A
// certificate handler only gets the leaf; VerifyServerCertificate offers these as untrusted
// helpers to build the chain, the way browsers keep an intermediate cache. They add no
// trust: a chain must still end at a trusted root and every signature must verify.
void RememberIntermediates(STACK_OF(X509) * peerChain);
X509StackPtr KnownIntermediates();

// The host part of a URL without IPv6 brackets ("" when it has none).
std::string UrlHost(const std::string& url);

}  // namespace engine::http_detail
