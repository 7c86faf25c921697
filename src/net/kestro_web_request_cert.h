#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "kestro/platform/http/http_client.h"

namespace kestro::platform {
class CertificateVerifier;
}  // namespace kestro::platform

namespace kestro {

// Lets a request proceed only to a server whose certificate passes standard validation:
// a chain to a trusted root (the system store plus the ca_bundle setting), the validity
// period and the host name, checked by the platform's certificate verifier. With no verifier
// every certificate is refused.
class KestroWebRequestCert {
public:
    explicit KestroWebRequestCert(std::string host);

    bool ValidateCertificate(std::span<const std::uint8_t> certificateData) const;

    // For HttpRequestOptions::certificateHandler. The setting and the verifier are taken here,
    // on the main thread, because the client may call the handler from its own worker.
    static platform::CertificateHandler Handler();

private:
    KestroWebRequestCert(std::string host, std::string caBundlePath, const platform::CertificateVerifier* verifier);

    std::string host_;
    std::string caBundlePath_;
    const platform::CertificateVerifier* verifier_;
};

}  // namespace kestro
