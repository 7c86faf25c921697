/*
 * Classifies numeric addresses by matching their leading bits against fixed network ranges, and
 * applies the result to one request as it moves from address to address. Refusal() asks Local(),
 * which consults the exception list before the range tests. The first address passed to Refusal()
 * fixes the request's origin for later calls, so calls must follow the order of connection.
 */
#include "kestro/backends/http/local_address_rule.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace kestro::backends::http::http_detail {
namespace {

bool LocalIpv4(std::uint32_t address) {
    const auto in = [address](std::uint32_t network, int bits) {
        // Shifting a 32-bit value by 32 is undefined, hence the separate case for zero bits.
        const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        return (address & mask) == network;
    };
    return in(0x00000000, 8)       // "this network", 0.0.0.0
           || in(0x0A000000, 8)    // 10/8
           || in(0x64400000, 10)   // 100.64/10, shared by carriers' NAT
           || in(0x7F000000, 8)    // loopback
           || in(0xA9FE0000, 16)   // link-local, cloud metadata services
           || in(0xAC100000, 12)   // 172.16/12
           || in(0xC0A80000, 16);  // 192.168/16
}

bool LocalIpv6(const std::array<std::uint8_t, 16>& a) {
    const bool zeroPrefix = std::all_of(a.begin(), a.begin() + 10, [](std::uint8_t b) { return b == 0; });
    if (zeroPrefix && a[10] == 0xFF && a[11] == 0xFF)  // IPv4-mapped
        return LocalIpv4(std::uint32_t{a[12]} << 24 | std::uint32_t{a[13]} << 16 | std::uint32_t{a[14]} << 8 | a[15]);
    const bool zeroUpToLast = zeroPrefix && a[10] == 0 && a[11] == 0 && a[12] == 0 && a[13] == 0 && a[14] == 0;
    if (zeroUpToLast && (a[15] == 0 || a[15] == 1)) return true;  // unspecified, loopback
    if ((a[0] & 0xFE) == 0xFC) return true;                       // unique local fc00::/7
    return a[0] == 0xFE && (a[1] & 0xC0) == 0x80;                 // link-local fe80::/10
}

}  // namespace

bool IsLocalAddress(const std::string& ip) {
    in_addr v4{};
    if (::inet_pton(AF_INET, ip.c_str(), &v4) == 1) return LocalIpv4(ntohl(v4.s_addr));
    std::array<std::uint8_t, 16> v6{};
    // A URL writes an IPv6 host in brackets, which inet_pton rejects: "[::1]" becomes "::1".
    const std::string bare = ip.size() > 2 && ip.front() == '[' && ip.back() == ']' ? ip.substr(1, ip.size() - 2) : ip;
    if (::inet_pton(AF_INET6, bare.c_str(), v6.data()) == 1) return LocalIpv6(v6);
    return false;
}

bool LocalAddressRule::Local(const std::string& ip) const {
    // The match is on exact text, so another spelling of the same address is not excepted.
    if (takenAsPublic_ && std::find(takenAsPublic_->begin(), takenAsPublic_->end(), ip) != takenAsPublic_->end())
        return false;
    return IsLocalAddress(ip);
}

std::string LocalAddressRule::Refusal(const std::string& ip, const std::string& url, bool redirected) {
    const bool local = Local(ip);
    if (!beganLocal_) beganLocal_ = local;
    if (!local || *beganLocal_) return {};
    return std::string(redirected ? "Refused redirect: " : "Refused: ") + url +
           (namedByPublic_ ? " (named by a document from a public address)" : "") + " leads to the local address " +
           ip +
           ", and a request that began at a public address never reaches loopback, link-local or private addresses";
}

}  // namespace kestro::backends::http::http_detail
