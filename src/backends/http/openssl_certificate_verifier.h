#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "kestro/platform/http/certificate_verification.h"

namespace kestro::backends::http {

// The check with OpenSSL, as the curl client makes it on its own connections.
bool VerifyServerCertificate(std::span<const std::uint8_t> leafDer, const std::string& host,
                             const std::string& caBundlePath, std::string* error = nullptr);

class OpenSslCertificateVerifier final : public platform::CertificateVerifier {
public:
    bool Verify(std::span<const std::uint8_t> leafDer, const std::string& host, const std::string& caBundlePath,
                std::string* error) const override {
        return VerifyServerCertificate(leafDer, host, caBundlePath, error);
    }
};

}  // namespace kestro::backends::http
