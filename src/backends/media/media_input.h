#pragma once

#include <memory>
#include <set>
#include <string>

extern "C" {
#include <libavformat/avio.h>
struct AVFormatContext;
}

#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/platform/media/media_probe.h"

namespace kestro::backends::media {

// A demuxer opened on a media address, its streams read. Every open it makes, the first and
// the nested ones (a playlist's segments, a container's references), goes through the media
// address rules: remote parts are fetched through the media fetcher and read from memory,
// local ones must be packaged files. A video whose picture is larger than the frame size
// limit is refused before any picture of it is decoded.
class MediaInput {
public:
    // Null with *error when the address is refused or the media cannot be opened.
    // namedByPublicDocument: see HttpRequestOptions; the parts a remote first part names are
    // held to the rule by where that part came from.
    static std::unique_ptr<MediaInput> Open(const std::string& url, bool namedByPublicDocument,
                                            const MediaProbeOptions& options, AVIOInterruptCB interrupt,
                                            std::string* error);
    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    AVFormatContext* format() const { return format_; }
    // The picture size limit, as codec option "max_pixels".
    long long maxPixels() const;

private:
    MediaInput(MediaProbeOptions options, AVIOInterruptCB interrupt);
    std::string Start(const std::string& url, bool namedByPublicDocument);
    std::string CheckFrameSizes() const;
    int OpenPart(AVIOContext** pb, const std::string& url, int flags);
    int ClosePart(AVIOContext* pb);
    AVIOContext* FromMemory(const std::string& url, bool keep, bool namedByPublicDocument, std::string* error);
    static int OnOpen(AVFormatContext* format, AVIOContext** pb, const char* url, int flags, AVDictionary** options);
    static int OnClose(AVFormatContext* format, AVIOContext* pb);

    MediaProbeOptions options_;
    AVIOInterruptCB interrupt_;
    int maxSide_;
    AVFormatContext* format_ = nullptr;
    AVIOContext* top_ = nullptr;  // the remote first part, which the demuxer does not own
    std::set<AVIOContext*> fromMemory_;
    std::string partFailure_;          // why a nested open was refused or failed
    bool partsNamedByPublic_ = false;  // the first part came from a public address
};

}  // namespace kestro::backends::media
