#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kestro::platform {

// Standard validation of a server certificate: chain to a trusted root (system store plus the
// CA bundle, if given), validity period, host name. The client calls it from its transfer
// thread, so an implementation holds no state that a call changes.
class CertificateVerifier {
public:
    virtual ~CertificateVerifier() = default;
    virtual bool Verify(std::span<const std::uint8_t> leafDer, const std::string& host, const std::string& caBundlePath,
                        std::string* error = nullptr) const = 0;
};

}  // namespace kestro::platform
