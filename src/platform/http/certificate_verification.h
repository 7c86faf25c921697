#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kestro::engine {

// Standard validation of a server certificate: chain to a trusted root (system store plus the
// CA bundle, if given), validity period, host name.
bool VerifyServerCertificate(std::span<const std::uint8_t> leafDer, const std::string& host,
                             const std::string& caBundlePath, std::string* error = nullptr);

}  // namespace kestro::engine
