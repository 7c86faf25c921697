#pragma once

// Private to the HTTP platform kind (and the host's validator, which judges a document's addresses
// by these same rules): which addresses a request and its redirects may reach.

#include <optional>
#include <string>

namespace kestro::backends::http::http_detail {

struct Origin {
    std::string scheme;  // lower case
    std::string host;    // lower case, without IPv6 brackets
    int port = 0;        // the scheme's default when the address names none
    bool operator==(const Origin&) const = default;
};

// Null when the text is not an absolute address.
std::optional<Origin> OriginOf(const std::string& url);

// Why the address may not be fetched, or "" when it may: https always; plain http only when
// allowed and never for a request that checks the server's certificate.
std::string Refusal(const std::string& url, bool allowPlainHttp, bool checksCertificate);

// One redirect hop: what the next request is, or why there is none.
struct RedirectStep {
    std::string refusal;  // non-empty: the redirect is not followed
    std::string url;
    std::string method;
    bool keepBody = false;
    bool keepHeaders = false;  // only to the same origin
};

// The step for a redirect `status` from `from` (sent with `method`) to `to` (absolute).
// 303, and 301/302 after a POST, continue as GET without a body; 307/308 keep method and
// body, which never go to another origin. A redirect never leaves https for plain http.
RedirectStep NextRedirect(const std::string& from, const std::string& method, long status, const std::string& to,
                          bool allowPlainHttp, bool checksCertificate);

bool IsRedirectStatus(long status);

// A Location header's address resolved against the address it came from ("" when it does
// not make an address).
std::string ResolveLocation(const std::string& base, const std::string& location);

}  // namespace kestro::backends::http::http_detail
