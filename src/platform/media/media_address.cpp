#include "platform/media/media_address.h"

#include <algorithm>
#include <string_view>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

namespace engine {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

MediaTarget ClassifyMediaAddress(const std::string& url) {
    if (url.empty()) return {{}, nullptr, "empty address"};
    if (StartsWith(url, "https://")) return {url, "https,tls,tcp", {}};
    if (StartsWith(url, "file://")) {
        std::string_view rest = std::string_view(url).substr(7);
        if (StartsWith(rest, "localhost/")) rest.remove_prefix(9);
        if (!StartsWith(rest, "/")) return {{}, nullptr, "unsupported file address " + url + " (expected file:///path)"};
        return {"file:" + PercentDecoded(rest), "file", {}};
    }
    const auto scheme = url.find("://");
    if (scheme != std::string::npos && url.find('/') > scheme)
        return {{}, nullptr, "unsupported address scheme in " + url + " (use https:// or a file)"};
    // A plain path: the file protocol, so a colon in a name never selects another protocol.
    return {"file:" + url, "file", {}};
}

AVDictionary* MediaOpenOptions(const MediaTarget& target, const std::string& url, int ioTimeoutSeconds,
                               const std::string& caFile) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", target.protocols, 0);
    // FFmpeg reads 0 as "wait forever"; an open always has a limit.
    const long long timeoutSeconds = std::max(1, ioTimeoutSeconds);
    av_dict_set(&options, "rw_timeout", std::to_string(timeoutSeconds * 1000000).c_str(), 0);
    if (StartsWith(url, "https://")) {
        av_dict_set(&options, "tls_verify", "1", 0);
        if (!caFile.empty()) av_dict_set(&options, "ca_file", caFile.c_str(), 0);
    }
    return options;
}

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace engine
