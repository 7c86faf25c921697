/*
 * Declares SHA-512 over bytes, as 64 raw bytes or as hex text, for byte spans and strings.
 */
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestro::platform {

std::array<std::uint8_t, 64> Sha512(std::span<const std::uint8_t> bytes);
// 128 lower-case hexadecimal digits.
std::string Sha512Hex(std::span<const std::uint8_t> bytes);
std::string Sha512Hex(std::string_view bytes);

}  // namespace kestro::platform
