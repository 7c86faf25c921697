/*
 * Decides which addresses a request may reach and what follows a redirect, with libcurl's URL
 * parser doing the reading. OriginOf reduces an address to a lower-case scheme, a host and a port;
 * Refusal judges a single address on top of it, and NextRedirect compares two origins and calls
 * Refusal for the target. ResolveLocation makes the absolute target NextRedirect expects. Nothing
 * is kept between calls.
 */
#include "kestro/backends/http/address_rules.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "kestro/platform/http/address_scheme.h"

namespace kestro::backends::http::http_detail {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Copies the part out because curl allocates the text and it has to go back through curl_free. A
// part the address lacks gives nullopt.
std::optional<std::string> Part(CURLU* parsed, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(parsed, part, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string value = text;
    curl_free(text);
    return value;
}

}  // namespace

std::optional<Origin> OriginOf(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return std::nullopt;
    std::optional<Origin> origin;
    // Schemes curl cannot fetch still parse here, so Refusal can answer that only https is fetched
    // instead of calling the address not absolute.
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        const auto scheme = Part(parsed, CURLUPART_SCHEME);
        const auto host = Part(parsed, CURLUPART_HOST);
        // With the default port filled in, an https address without a port equals the same one
        // with :443. A scheme with no known default leaves port at 0.
        const auto port = Part(parsed, CURLUPART_PORT, CURLU_DEFAULT_PORT);
        if (scheme) {
            origin.emplace();
            origin->scheme = Lower(*scheme);
            origin->host = Lower(host.value_or(""));
            // [::1] becomes ::1, the form without brackets.
            if (origin->host.size() > 2 && origin->host.front() == '[' && origin->host.back() == ']')
                origin->host = origin->host.substr(1, origin->host.size() - 2);
            if (port) std::from_chars(port->data(), port->data() + port->size(), origin->port);
        }
    }
    curl_url_cleanup(parsed);
    return origin;
}

std::string Refusal(const std::string& url, bool allowPlainHttp, bool checksCertificate) {
    const auto origin = OriginOf(url);
    if (!origin) return "Refused: not an absolute address: " + url;
    const std::string scheme = platform::AddressScheme(url);
    if (scheme != "https" && scheme != "http") return "Refused: only https addresses are fetched: " + url;
    if (origin->host.empty()) return "Refused: not an absolute address: " + url;
    if (scheme == "https") return {};
    if (!allowPlainHttp) return "Refused: plain http is not allowed: " + url;
    if (checksCertificate) return "Refused: a request that checks the certificate needs https: " + url;
    return {};
}

std::string ResolveLocation(const std::string& base, const std::string& location) {
    CURLU* parsed = curl_url();
    if (!parsed) return {};
    std::string resolved;
    // The second set works on a handle that already holds the base, so curl resolves a relative
    // location: path /a/b with location c gives /a/c.
    if (curl_url_set(parsed, CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_set(parsed, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
        resolved = Part(parsed, CURLUPART_URL).value_or("");
    curl_url_cleanup(parsed);
    return resolved;
}

bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

RedirectStep NextRedirect(const std::string& from, const std::string& method, long status, const std::string& to,
                          bool allowPlainHttp, bool checksCertificate) {
    RedirectStep step;
    step.url = to;
    const auto source = OriginOf(from);
    const auto target = OriginOf(to);
    // Comes before Refusal, which would accept the http target when plain http is allowed.
    if (target && target->scheme == "http" && source && source->scheme == "https") {
        step.refusal = "Refused redirect: plain http is not allowed: " + to;
        return step;
    }
    if (std::string refusal = Refusal(to, allowPlainHttp, checksCertificate); !refusal.empty()) {
        // Swaps the leading word, so "Refused: plain http..." reads "Refused redirect: plain
        // http...".
        step.refusal = "Refused redirect" + refusal.substr(std::string_view("Refused").size());
        return step;
    }
    const bool sameOrigin = source && target && *source == *target;
    // A POST answered 302 goes on as GET, while a PUT answered 302 stays a PUT with its body. HEAD
    // stays HEAD even on 303.
    const bool becomesGet = status == 303 ? method != "HEAD" : (status == 301 || status == 302) && method == "POST";
    step.method = becomesGet ? "GET" : method;
    step.keepBody = !becomesGet && method != "GET" && method != "HEAD";
    if (step.keepBody && !sameOrigin) {
        step.refusal = "Refused redirect: a " + method + " is not sent again to another origin: " + to;
        return step;
    }
    step.keepHeaders = sameOrigin;
    return step;
}

}  // namespace kestro::backends::http::http_detail
