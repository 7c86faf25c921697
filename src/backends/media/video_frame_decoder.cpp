/*
 * Decodes a video on a worker thread into a short queue, from which the caller takes the picture
 * due at a given time. The worker alone touches the demuxer and decoder; the queue, the flags and
 * the picture on show are shared under one mutex, with one condition variable for both directions.
 * Asking for a time before the picture on show raises the generation and empties the queue, and
 * the worker then repositions the media before it decodes on. Work begun under an older generation
 * is dropped when it arrives. At the end of the media the worker sleeps until a seek or the
 * destructor wakes it.
 */
#include "kestro/backends/media/video_frame_decoder.h"

#include "kestro/backends/media/av_error_text.h"
#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/backends/media/media_input.h"
#include "kestro/backends/media/rgba_conversion.h"
#include "kestro/platform/engine/thread_start.h"
#include "kestro/platform/media/media_address.h"

#include <limits>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

namespace kestro::backends::media {
namespace {

// Bounds the memory held: the worker sleeps while this many pictures wait, besides the one on
// show.
constexpr std::size_t kFramesAhead = 3;
// In seconds. Absorbs rounding between time stamps and the times asked for, so that a frame at
// 0.04 is due when 0.03999 is asked for.
constexpr double kTimeTolerance = 1e-4;
constexpr int kDecoderThreads = 2;

}  // namespace

// The demuxer, decoder and converter; used by the worker thread only.
struct VideoFrameDecoder::Media {
    std::unique_ptr<MediaInput> input;
    // Taken from input and gone with it, so it is never closed on its own.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    RgbaConverter converter;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeBase = 0.0;
    double startTime = 0.0;
    double frameDuration = 0.0;
    double lastTime = 0.0;
    bool draining = false;
    // Frames that a later frame supersedes before this time are not converted.
    double skipBefore = -std::numeric_limits<double>::infinity();

    ~Media() { Close(); }

    // May run more than once, as the FFmpeg calls set the pointers to null. skipBefore is left
    // alone on purpose: Seek sets it before it closes and reopens, and it has to hold for the
    // reopened media.
    void Close() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        input.reset();
        format = nullptr;
        stream = -1;
        draining = false;
    }

    // Returns an empty string on success, otherwise the reason. On failure the members stay partly
    // filled until Close runs.
    std::string Open(const std::string& url, bool namedByPublic, const MediaProbeOptions& options,
                     AVIOInterruptCB interrupt) {
        std::string error;
        input = MediaInput::Open(url, namedByPublic, options, interrupt, &error);
        if (!input) return error;
        format = input->format();
        int code = 0;

        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder) return "no video stream";
        const AVStream* video = format->streams[stream];
        codec = avcodec_alloc_context3(decoder);
        if (!codec) return "out of memory";
        if ((code = avcodec_parameters_to_context(codec, video->codecpar)) < 0) return AvErrorText(code);
        codec->thread_count = kDecoderThreads;
        AVDictionary* limits = nullptr;
        // The limit must reach the decoder as it opens, so that it refuses larger pictures before
        // allocating memory for them.
        av_dict_set_int(&limits, "max_pixels", input->maxPixels(), 0);
        code = avcodec_open2(codec, decoder, &limits);
        av_dict_free(&limits);
        if (code < 0) return AvErrorText(code);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame) return "out of memory";

        timeBase = av_q2d(video->time_base);
        // Times count from the stream's own start. With a time base of 1/90000 and a start of
        // 126000 (1.4 s), a frame stamped 129600 (1.44 s) gets the time 0.04.
        startTime = video->start_time != AV_NOPTS_VALUE ? static_cast<double>(video->start_time) * timeBase : 0.0;
        // Left at zero when the rate is unknown, which turns off the skipping of frames in
        // Convert.
        if (video->avg_frame_rate.num > 0 && video->avg_frame_rate.den > 0)
            frameDuration = 1.0 / av_q2d(video->avg_frame_rate);
        return {};
    }

    // Positions before `time`; on media that cannot seek, starts again from the beginning.
    // Media that cannot be opened again is left closed: it has ended.
    void Seek(double time, const std::string& url, bool namedByPublic, const MediaProbeOptions& options,
              AVIOInterruptCB interrupt) {
        skipBefore = time;
        if (stream >= 0) {
            // The reverse of the conversion in Convert: with a start of 1.4 s, a seek to 1.0 aims
            // at 2.4 s on the stream's clock. The backward flag lands on a key frame at or before
            // it, and skipBefore drops the pictures in between.
            const auto stamp = static_cast<std::int64_t>((time + startTime) / timeBase);
            if (av_seek_frame(format, stream, stamp, AVSEEK_FLAG_BACKWARD) >= 0) {
                // Drops the pictures and references from the old position and takes the decoder
                // out of draining, so that it accepts packets again.
                avcodec_flush_buffers(codec);
                draining = false;
                return;
            }
        }
        Close();
        if (!Open(url, namedByPublic, options, interrupt).empty()) Close();
    }

    // The next picture, or null at the end of the media (or on a read error).
    std::shared_ptr<VideoFrame> Next() {
        // True after a reopening that failed; the worker then records the end of the media.
        if (stream < 0) return nullptr;
        for (;;) {
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0) {
                auto picture = Convert();
                av_frame_unref(frame);
                // Null here means a skipped or unusable picture, not the end, so decoding goes on.
                if (picture) return picture;
                continue;
            }
            // Covers the end of the stream, decoding errors, and a drained decoder that asks for
            // more.
            if (received != AVERROR(EAGAIN) || draining) return nullptr;
            if (av_read_frame(format, packet) < 0) {
                // A read error is handled like the end of the file: the pictures the decoder still
                // holds are delivered first.
                avcodec_send_packet(codec, nullptr);
                draining = true;
                continue;
            }
            if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }

    std::shared_ptr<VideoFrame> Convert() {
        const std::int64_t stamp = frame->best_effort_timestamp;
        // A frame without a time stamp is placed one frame duration after the one before it.
        const double time = stamp != AV_NOPTS_VALUE ? static_cast<double>(stamp) * timeBase - startTime
                                                    : lastTime + frameDuration;
        lastTime = time;
        // A frame is skipped when it ends by the time sought. At 25 frames a second and a seek to
        // 1.01, the frame at 0.96 ends at 1.00 and is skipped, while the one at 1.00 lasts until
        // 1.04 and is kept. Skipped frames are still decoded, as later ones may refer to them, but
        // the conversion is saved.
        if (frameDuration > 0.0 && time + frameDuration <= skipBefore + kTimeTolerance) return nullptr;
        if (frame->width <= 0 || frame->height <= 0) return nullptr;
        auto picture = std::make_shared<VideoFrame>();
        picture->time = time;
        picture->width = frame->width;
        picture->height = frame->height;
        picture->pixels.resize(static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height) * 4);
        if (!converter.Convert(*frame, picture->pixels.data(), nullptr)) return nullptr;
        return picture;
    }
};

VideoFrameDecoder::VideoFrameDecoder(std::string address, bool namedByPublicDocument, MediaProbeOptions options)
    : address_(std::move(address)), namedByPublic_(namedByPublicDocument),
      options_(SharingFetches(std::move(options))) {
    // Uses address_ because the parameter has been moved from. The thread starts in the body, when
    // the members it reads are all set up.
    std::string error = engine::StartThread(worker_, "Video decoder for " + address_, [this] { Run(); });
    if (error.empty()) return;
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
    // Without a worker nothing else would set this, and a waiting FrameAt would block for good.
    ended_ = true;
}

VideoFrameDecoder::~VideoFrameDecoder() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex although it is atomic: otherwise the worker could check its
        // condition, miss the change and go to sleep after the notification.
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

// FFmpeg calls this during blocking input and gives up when it returns 1, so the destructor's join
// need not sit out a slow read. It takes no lock, which is why stopping_ is atomic.
int VideoFrameDecoder::Interrupted(void* decoder) {
    return static_cast<const VideoFrameDecoder*>(decoder)->stopping_.load() ? 1 : 0;
}

std::string VideoFrameDecoder::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void VideoFrameDecoder::Run() {
    const AVIOInterruptCB interrupt{Interrupted, this};
    Media media;
    const std::string failure = media.Open(address_, namedByPublic_, options_, interrupt);
    if (!failure.empty()) {
        std::lock_guard lock(mutex_);
        // Stopping makes the opening fail through Interrupted, and that error text would blame the
        // media.
        error_ = stopping_ ? "decoding cancelled" : failure;
        ended_ = true;
        changed_.notify_all();
        return;
    }
    for (;;) {
        std::uint64_t generation = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock,
                          [this] { return stopping_ || seekPending_ || (!ended_ && queue_.size() < kFramesAhead); });
            if (stopping_) return;
            // Read under the same lock as seekPending_: with no seek pending, the media stands
            // where this generation wants it. The number goes along with the decoding so that a
            // seek made meanwhile can be noticed.
            generation = generation_;
            if (seekPending_) {
                seekPending_ = false;
                const double target = seekTarget_;
                // Seeking may read or reopen the media, so it runs without the lock. If another
                // seek is requested meanwhile, the flag is set again and the next round serves it.
                lock.unlock();
                media.Seek(target, address_, namedByPublic_, options_, interrupt);
                continue;
            }
        }
        if (!DecodeNext(media, generation)) {
            std::lock_guard lock(mutex_);
            // An end reached under an older generation says nothing about the new position, so it
            // must not end that one.
            if (generation == generation_) ended_ = true;
            changed_.notify_all();
        }
    }
}

bool VideoFrameDecoder::DecodeNext(Media& media, std::uint64_t generation) {
    auto frame = media.Next();
    if (!frame) return false;
    Push(std::move(frame), generation);
    return true;
}

void VideoFrameDecoder::Push(std::shared_ptr<VideoFrame> frame, std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    // A seek came in while this picture was being decoded, so it belongs to the old position.
    if (generation != generation_) return;
    frame->serial = nextSerial_++;
    queue_.push_back(std::move(frame));
    changed_.notify_all();
}

// The mutex must be held. ended_ is cleared so that a video that has run to its end decodes again
// after a loop.
void VideoFrameDecoder::RequestSeek(double time) {
    seekPending_ = true;
    seekTarget_ = time;
    ++generation_;
    queue_.clear();
    ended_ = false;
    changed_.notify_all();
}

// The picture on show stays until a frame of the current generation replaces it, so a loop
// back to the start does not flash an empty surface.
void VideoFrameDecoder::TakeDueFrames(double time) {
    bool took = false;
    // Pictures overtaken by the time are passed over: with 0.00, 0.04 and 0.08 queued and 0.05
    // asked for, 0.04 goes on show and 0.08 stays.
    while (!queue_.empty() && queue_.front()->time <= time + kTimeTolerance) {
        current_ = std::move(queue_.front());
        queue_.pop_front();
        took = true;
    }
    const bool stale = !current_ || currentGeneration_ != generation_;
    // With nothing shown from this generation yet, its first picture is taken even if it lies
    // ahead of the time asked for.
    if (stale && !took && !queue_.empty()) {
        current_ = std::move(queue_.front());
        queue_.pop_front();
        took = true;
    }
    if (took) {
        currentGeneration_ = generation_;
        // Room in the queue lets the worker decode on.
        changed_.notify_all();
    }
}

const VideoFrame* VideoFrameDecoder::FrameAt(double time, bool wait) {
    std::unique_lock lock(mutex_);
    // Only going back seeks. A jump ahead decodes through the frames in between, and TakeDueFrames
    // drops them as they fall due.
    if (current_ && currentGeneration_ == generation_ && time + kTimeTolerance < current_->time) RequestSeek(time);
    TakeDueFrames(time);
    // A picture left in the queue starts after the time asked for, which proves that the one on
    // show is the last at or before it. Until then a later picture might still be due, unless the
    // media has ended.
    while (wait && (seekPending_ || (queue_.empty() && !ended_))) {
        changed_.wait(lock);
        TakeDueFrames(time);
    }
    return current_.get();
}

}  // namespace kestro::backends::media
