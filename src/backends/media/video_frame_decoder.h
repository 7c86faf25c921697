#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/platform/media/media_probe.h"

namespace kestro::backends::media {

// One decoded picture: RGBA, rows top to bottom.
struct VideoFrame {
    double time = 0.0;  // seconds from the start of the video
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint64_t serial = 0;  // changes with every frame handed out
};

// Decodes one video's pictures on a worker thread, a few frames ahead of the time asked for.
// Going back in time (a loop, a restart) seeks. The address rules and the fetched bytes are
// those of the media probe (MediaInput): a clip the probe has read is not fetched again.
class VideoFrameDecoder {
public:
    // namedByPublicDocument: see HttpRequestOptions.
    VideoFrameDecoder(std::string address, bool namedByPublicDocument, MediaProbeOptions options);
    ~VideoFrameDecoder();
    VideoFrameDecoder(const VideoFrameDecoder&) = delete;
    VideoFrameDecoder& operator=(const VideoFrameDecoder&) = delete;

    // The picture on show at `time`: the last frame starting at or before it (the first frame
    // before the video's first time stamp). With wait, blocks until that frame is decoded or the
    // media has ended; without, returns what is decoded so far. Null while nothing is decoded.
    // The frame stays valid until the next call.
    const VideoFrame* FrameAt(double time, bool wait);

    // Why the media cannot be decoded; empty while it can.
    std::string error() const;

private:
    struct Media;

    void Run();
    bool DecodeNext(Media& media, std::uint64_t generation);
    void Push(std::shared_ptr<VideoFrame> frame, std::uint64_t generation);
    void RequestSeek(double time);
    void TakeDueFrames(double time);
    static int Interrupted(void* decoder);

    const std::string address_;
    const bool namedByPublic_;
    const MediaProbeOptions options_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<VideoFrame>> queue_;
    std::shared_ptr<VideoFrame> current_;
    std::uint64_t currentGeneration_ = 0;
    std::uint64_t generation_ = 0;  // raised by every seek; older frames are dropped
    bool seekPending_ = false;
    double seekTarget_ = 0.0;
    bool ended_ = false;
    std::atomic<bool> stopping_{false};
    std::string error_;
    std::uint64_t nextSerial_ = 1;

    std::thread worker_;
};

}  // namespace kestro::backends::media
