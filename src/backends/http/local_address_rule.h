#pragma once

// Private to the HTTP platform kind: which network addresses a request may connect to. A
// request that began at a public address never reaches loopback, link-local or private
// addresses (a redirect or a name that resolves there); one that began at such an address (a
// development server) may.

#include <optional>
#include <string>
#include <vector>

namespace kestro::backends::http::http_detail {

// Loopback, link-local, private, unique-local, unspecified, or an IPv4-mapped IPv6 form of one.
// False for anything that is not a numeric address.
bool IsLocalAddress(const std::string& ip);

// The rule for one request, through all its hops and connection attempts.
class LocalAddressRule {
public:
    // `takenAsPublic`: addresses judged public although they are not, for tests that stand a
    // local server in for a public one. `namedByPublicDocument`: the address came from a
    // document served from a public address, so the request counts as begun there.
    LocalAddressRule(const std::vector<std::string>* takenAsPublic, bool namedByPublicDocument)
        : takenAsPublic_(takenAsPublic), namedByPublic_(namedByPublicDocument) {
        if (namedByPublic_) beganLocal_ = false;
    }

    // Why the request may not connect to `ip` for `url`, or "" when it may; the first address
    // it connects to decides whether local addresses are open to it.
    std::string Refusal(const std::string& ip, const std::string& url, bool redirected);

    // The request began at a public address (or was named by a document from one).
    bool beganPublic() const { return beganLocal_ == false; }

private:
    bool Local(const std::string& ip) const;

    const std::vector<std::string>* takenAsPublic_;
    bool namedByPublic_;
    std::optional<bool> beganLocal_;
};

}  // namespace kestro::backends::http::http_detail
