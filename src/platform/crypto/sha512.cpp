/*
 * Hashes a byte span in one EVP_Digest call and can spell the 64-byte result as lower-case hex.
 * The string overload views its characters as bytes and hands them to the span overload, so equal
 * bytes give equal text by either way.
 */
#include "kestro/platform/crypto/sha512.h"

#include <openssl/evp.h>

#include "kestro/platform/engine/log.h"

namespace kestro::platform {

std::array<std::uint8_t, 64> Sha512(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 64> digest{};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha512(), nullptr) != 1) {
        engine::LogError("SHA-512 is not available from the crypto library");
    }
    return digest;
}

std::string Sha512Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto digest = Sha512(bytes);
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const std::uint8_t b : digest) {
        // High half first: 0xa7 gives 'a', then '7'.
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0f]);
    }
    return hex;
}

std::string Sha512Hex(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return Sha512Hex(std::span<const std::uint8_t>(data, bytes.size()));
}

}  // namespace kestro::platform
