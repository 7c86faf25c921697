#pragma once

#include <string>

extern "C" {
struct AVDictionary;
}

namespace engine {

// What FFmpeg is asked to open and which of its protocols may serve it. Only local files and
// https are media addresses here; nested opens (playlists, references inside a container) are
// held to the same protocols, so a remote document cannot make a reader open local files.
struct MediaTarget {
    std::string address;
    const char* protocols = nullptr;
    std::string error;  // why the address is refused; empty when it is accepted
};

MediaTarget ClassifyMediaAddress(const std::string& url);

// The options every open of a media address takes: the protocol allow-list, an I/O time-out,
// and for https verified certificates (with caFile trusted when given). Caller frees.
AVDictionary* MediaOpenOptions(const MediaTarget& target, const std::string& url, int ioTimeoutSeconds,
                               const std::string& caFile);

std::string AvErrorText(int code);

}  // namespace engine
