#pragma once

// Throwaway certificate authorities and server certificates made with the OpenSSL 3 API, for
// the content server and for tests of certificate checks. Keys are EC P-256.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kestro::content {

struct X509Deleter {
    void operator()(X509* x) const { X509_free(x); }
};
struct PKeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyDeleter>;

std::string ToPem(X509* cert);
std::vector<std::uint8_t> ToDer(X509* cert);
void WritePem(const std::filesystem::path& file, const std::string& pem);

struct CertificateRequest {
    std::string commonName = "localhost";
    std::vector<std::string> dnsNames{"localhost"};
    std::vector<std::string> ipAddresses{"127.0.0.1"};
    // Validity relative to now: valid from notBefore ago until notAfter from now. An expired
    // certificate: notBefore = 48h, notAfter = -24h.
    std::chrono::seconds notBefore = std::chrono::hours(1);
    std::chrono::seconds notAfter = std::chrono::hours(24);
};

// A server certificate (EKU serverAuth, SAN from the request) with its key.
struct IssuedCertificate {
    X509Ptr cert;
    PKeyPtr key;
    std::string pem() const { return ToPem(cert.get()); }
    std::vector<std::uint8_t> der() const { return ToDer(cert.get()); }
};

class CertificateAuthority {
public:
    // A self-signed root.
    explicit CertificateAuthority(const std::string& commonName = "Kestro Test CA");

    // A CA below this one (to be sent along with the leaf by a server).
    CertificateAuthority MakeIntermediate(const std::string& commonName) const;
    IssuedCertificate Issue(const CertificateRequest& requestOptions = {}) const;

    X509* cert() const { return cert_.get(); }
    EVP_PKEY* key() const { return key_.get(); }
    std::string pem() const { return ToPem(cert_.get()); }

private:
    CertificateAuthority(X509Ptr cert, PKeyPtr key) : cert_(std::move(cert)), key_(std::move(key)) {}
    X509Ptr cert_;
    PKeyPtr key_;
};

}  // namespace kestro::content
