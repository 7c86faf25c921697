/*
 * Reads a local video file through FFmpeg and hands out its pictures one at a time as RGBA
 * textures. Opening finds the video stream and sets up its decoder, and the source reaches the
 * caller only once that has worked. Each request for a picture then asks the decoder first and
 * feeds it packets from the container until a picture comes out, the stream ends or a call fails.
 * The frame and packet are allocated once and reused, so their contents are released after each
 * use. Nothing here seeks or locks: pictures come in decoding output order, for one caller at a
 * time.
 */
#include <algorithm>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

#include "kestro/backends/media/rgba_conversion.h"
#include "kestro/backends/media/video_file_frames.h"

namespace kestro::backends::media {

using engine::Texture;

namespace {

// av_strerror also fills the buffer with a generic text for codes it does not know, so the message
// is never blank.
std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg's closing functions take the address of a pointer and set it to null. Here that is the
// deleter's own copy, since unique_ptr has already given its pointer up.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// Decodes a local video file's first video stream frame by frame into RGBA.
class VideoFileFrames : public platform::FrameSource {
public:
    // Must succeed before Next is called. After a failure the members may be partly filled, and
    // their destructors release them.
    bool Open(const std::string& path, std::string* error) {
        AVDictionary* options = nullptr;
        // Local files only: a container must not pull in other protocols.
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        AVFormatContext* raw = nullptr;
        // The "file:" prefix names the protocol outright, so that a path with a colon in it, such
        // as "a:b.mp4", is not taken for a URL with the scheme "a".
        int code = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &options);
        // The call leaves the options it did not use in the dictionary, which still has to be
        // freed, on failure too.
        av_dict_free(&options);
        if (code < 0) return Fail(error, "cannot open " + path + ": " + ErrorText(code));
        // Ownership is taken only now because avformat_open_input frees the context itself when it
        // fails.
        format_.reset(raw);
        if ((code = avformat_find_stream_info(raw, nullptr)) < 0)
            return Fail(error, "cannot read " + path + ": " + ErrorText(code));
        const AVCodec* codec = nullptr;
        // FFmpeg chooses the stream it rates best, which need not be the first one in the file,
        // and gives its decoder as well.
        stream_ = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) return Fail(error, path + " has no video stream");
        codec_.reset(avcodec_alloc_context3(codec));
        // The stream's parameters have to be in the context before it is opened, as many decoders
        // need the size and extra data from there.
        if (!codec_ || avcodec_parameters_to_context(codec_.get(), raw->streams[stream_]->codecpar) < 0 ||
            (code = avcodec_open2(codec_.get(), codec, nullptr)) < 0)
            return Fail(error, "cannot decode the video of " + path);
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!frame_ || !packet_) return Fail(error, "out of memory");
        return true;
    }

    // Receiving comes before reading because one packet can yield no picture or several: the file
    // is read only when the decoder asks for more with EAGAIN.
    Status Next(std::shared_ptr<Texture>* frame, std::string* error) override {
        for (;;) {
            const int received = avcodec_receive_frame(codec_.get(), frame_.get());
            if (received == 0) return Convert(frame, error);
            if (received == AVERROR_EOF) return Status::Ended;
            if (received != AVERROR(EAGAIN)) return Failed(error, "video decoding failed: " + ErrorText(received));
            // Once the end has been signalled there is no more input to give, so a decoder still
            // asking for some has nothing left.
            if (draining_) return Status::Ended;
            const int read = av_read_frame(format_.get(), packet_.get());
            if (read == AVERROR_EOF) {
                draining_ = true;
                // A null packet signals the end of input. Decoders hold pictures back to reorder
                // them, and without this the last ones would be lost.
                avcodec_send_packet(codec_.get(), nullptr);
                continue;
            }
            if (read < 0) return Failed(error, "video reading failed: " + ErrorText(read));
            // Packets of other streams, such as sound, are read past and released below.
            if (packet_->stream_index == stream_) {
                const int sent = avcodec_send_packet(codec_.get(), packet_.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    av_packet_unref(packet_.get());
                    return Failed(error, "video decoding failed: " + ErrorText(sent));
                }
            }
            av_packet_unref(packet_.get());
        }
    }

private:
    static bool Fail(std::string* error, std::string text) {
        if (error) *error = std::move(text);
        return false;
    }
    static Status Failed(std::string* error, std::string text) {
        if (error) *error = std::move(text);
        return Status::Failed;
    }

    // Turns the frame just received into a new texture, so a picture handed out earlier is not
    // overwritten by the next one.
    Status Convert(std::shared_ptr<Texture>* out, std::string* error) {
        auto picture = std::make_shared<Texture>(std::max(frame_->width, 0), std::max(frame_->height, 0));
        std::string reason;
        const bool converted = converter_.Convert(*frame_, picture->pixels().data(), &reason);
        // Released before the result is looked at, so that the frame is empty again on both paths.
        av_frame_unref(frame_.get());
        if (!converted) return Failed(error, "video frames cannot be converted to RGBA: " + reason);
        *out = std::move(picture);
        return Status::Frame;
    }

    // Members are destroyed from the last to the first, so the decoder goes before the container
    // it was set up from.
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecFreer> codec_;
    std::unique_ptr<AVFrame, FrameFreer> frame_;
    std::unique_ptr<AVPacket, PacketFreer> packet_;
    RgbaConverter converter_;
    int stream_ = -1;
    bool draining_ = false;
};

}  // namespace

std::unique_ptr<platform::FrameSource> OpenVideoFileFrames(const std::string& path, std::string* error) {
    auto source = std::make_unique<VideoFileFrames>();
    if (!source->Open(path, error)) return nullptr;
    return source;
}

}  // namespace kestro::backends::media
