#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/http/http_client.h"

namespace kestro {

// Lets a request proceed only to a server whose certificate passes standard validation:
// a chain to a trusted root (the system store plus the ca_bundle setting), the validity
// period and the host name.
class KestroWebRequestCert {
public:
    explicit KestroWebRequestCert(std::string host);

    bool ValidateCertificate(std::span<const std::uint8_t> certificateData) const;

    // For HttpRequestOptions::certificateHandler. The setting is read here, on the main thread,
    // because the client may call the handler from its own worker.
    static engine::CertificateHandler Handler();

private:
    KestroWebRequestCert(std::string host, std::string caBundlePath);

    std::string host_;
    std::string caBundlePath_;
};

}  // namespace kestro
