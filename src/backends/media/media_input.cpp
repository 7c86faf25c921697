/*
 * Opens an FFmpeg demuxer whose input passes through the media address rules. Start fetches a
 * remote first part whole and reads it from memory; a packaged file and nested parts arrive
 * through the OnOpen callback, which forwards to OpenPart. Memory contexts serve their bytes
 * through ReadMemory and SeekMemory and need FreeMemoryContext, while file contexts are closed by
 * FFmpeg, so fromMemory_ records which nested ones are which. Frame sizes are checked both before
 * and after the stream parameters are read.
 */
#include "kestro/backends/media/media_input.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include "kestro/backends/media/av_error_text.h"
#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/media/media_address.h"

namespace kestro::backends::media {

using platform::MediaTarget;

namespace {

constexpr int kReadBufferBytes = 64 * 1024;
constexpr std::uint64_t kDefaultMaxFrameSide = 4096;
constexpr std::uint64_t kLargestFrameSide = 16384;

// A fetched body read in place.
struct MemoryReader {
    // Sharing ownership also marks the clip as in use, which stops the fetcher from dropping it to
    // make room.
    std::shared_ptr<const MediaBytes> bytes;
    std::int64_t position = 0;
};

// Copies at most what is left and reports the end as AVERROR_EOF, not 0. With a body of 100000
// bytes and a 65536-byte buffer, the reads return 65536, 34464 and then AVERROR_EOF.
int ReadMemory(void* opaque, std::uint8_t* buffer, int size) {
    auto& reader = *static_cast<MemoryReader*>(opaque);
    const auto total = static_cast<std::int64_t>(reader.bytes->size());
    if (reader.position >= total) return AVERROR_EOF;
    const auto count = static_cast<int>(std::min<std::int64_t>(size, total - reader.position));
    std::memcpy(buffer, reader.bytes->data() + reader.position, static_cast<std::size_t>(count));
    reader.position += count;
    return count;
}

std::int64_t SeekMemory(void* opaque, std::int64_t offset, int whence) {
    auto& reader = *static_cast<MemoryReader*>(opaque);
    const auto total = static_cast<std::int64_t>(reader.bytes->size());
    // A size query, answered without moving the position.
    if (whence & AVSEEK_SIZE) return total;
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = reader.position; break;
        case SEEK_END: base = total; break;
        default: return AVERROR(EINVAL);
    }
    const std::int64_t target = base + offset;
    // The end itself is a valid target, and the next read there reports the end of the file. In a
    // body of 1000 bytes, SEEK_END with -200 lands on 800, while +1 is refused and leaves the
    // position unchanged.
    if (target < 0 || target > total) return AVERROR(EINVAL);
    reader.position = target;
    return target;
}

AVIOContext* MemoryContext(std::shared_ptr<const MediaBytes> bytes) {
    // The buffer must come from av_malloc, because libavformat may free or replace it.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBufferBytes));
    if (!buffer) return nullptr;
    auto* reader = new MemoryReader{std::move(bytes)};
    AVIOContext* context = avio_alloc_context(buffer, kReadBufferBytes, 0, reader, ReadMemory, nullptr, SeekMemory);
    if (!context) {
        delete reader;
        av_free(buffer);
    }
    return context;
}

// The reader and the buffer are reached through the context, so the context goes last. The buffer
// is taken from the context because it may no longer be the one allocated in MemoryContext.
void FreeMemoryContext(AVIOContext*& context) {
    delete static_cast<MemoryReader*>(context->opaque);
    av_freep(&context->buffer);
    avio_context_free(&context);
}

}  // namespace

// SharingFetches makes sure there is a fetcher, which FromMemory uses without a null check.
MediaInput::MediaInput(MediaProbeOptions options, AVIOInterruptCB interrupt)
    : options_(SharingFetches(std::move(options))), interrupt_(interrupt),
      maxSide_(static_cast<int>(engine::Settings::Current().GetWholeNumber(engine::setting::kVideoMaxFrameSide,
                                                                           kDefaultMaxFrameSide, kLargestFrameSide))) {}

MediaInput::~MediaInput() {
    // Closing the demuxer comes first: it may still use top_ and calls OnClose for nested parts.
    // It leaves top_ alone because that context was supplied from outside. format_ is null here if
    // avformat_open_input failed, since that call frees it.
    if (format_) avformat_close_input(&format_);
    if (top_) FreeMemoryContext(top_);
    for (AVIOContext* part : fromMemory_) FreeMemoryContext(part);
}

std::unique_ptr<MediaInput> MediaInput::Open(const std::string& url, bool namedByPublicDocument,
                                             const MediaProbeOptions& options, AVIOInterruptCB interrupt,
                                             std::string* error) {
    // If Start fails, destroying this object releases whatever was opened so far.
    std::unique_ptr<MediaInput> input(new MediaInput(options, interrupt));
    std::string failure = input->Start(url, namedByPublicDocument);
    if (failure.empty()) return input;
    if (error) *error = std::move(failure);
    return nullptr;
}

// Widened before multiplying, so the product is not computed in int; a side of 4096 gives
// 16777216.
long long MediaInput::maxPixels() const { return static_cast<long long>(maxSide_) * maxSide_; }

// Returns the reason for failure, or an empty string on success.
std::string MediaInput::Start(const std::string& url, bool namedByPublicDocument) {
    const MediaTarget target = platform::ClassifyMediaAddress(url, options_.packagedFolder);
    if (target.kind == MediaTarget::Kind::Refused) return target.error;
    format_ = avformat_alloc_context();
    if (!format_) return "out of memory";
    format_->interrupt_callback = interrupt_;
    // OnOpen and OnClose find this object through opaque, so it must be set before
    // avformat_open_input, which already calls them.
    format_->opaque = this;
    format_->io_open = OnOpen;
    format_->io_close2 = OnClose;
    if (target.kind == MediaTarget::Kind::Remote) {
        std::string error;
        top_ = FromMemory(target.address, true, namedByPublicDocument, &error);
        if (!top_) return error;
        // With pb set, FFmpeg does not open the first part itself; for a packaged file pb stays
        // null and the open goes through OnOpen.
        format_->pb = top_;
    }
    AVDictionary* dictionary = nullptr;
    av_dict_set(&dictionary, "protocol_whitelist", "file", 0);
    // A playlist would otherwise reuse a segment's connection, which parts read from memory lack.
    av_dict_set(&dictionary, "http_persistent", "0", 0);
    int code = avformat_open_input(&format_, target.address.c_str(), nullptr, &dictionary);
    av_dict_free(&dictionary);
    // The reason recorded by a nested open says more than the code FFmpeg passes up.
    if (code < 0) return partFailure_.empty() ? AvErrorText(code) : partFailure_;
    if (std::string refusal = CheckFrameSizes(); !refusal.empty()) return refusal;

    // Reading the stream parameters may decode a picture: held to the same limit.
    std::vector<AVDictionary*> perStream(format_->nb_streams, nullptr);
    // This option caps the area, not the sides: under a limit of 4096, a picture of 8192x2048 has
    // exactly 16777216 pixels and passes, so CheckFrameSizes is still needed.
    for (AVDictionary*& options : perStream) av_dict_set_int(&options, "max_pixels", maxPixels(), 0);
    code = avformat_find_stream_info(format_, perStream.empty() ? nullptr : perStream.data());
    for (AVDictionary*& options : perStream) av_dict_free(&options);
    if (code < 0) return partFailure_.empty() ? AvErrorText(code) : partFailure_;
    // Sizes unknown at the open are 0 and pass the first check; they may be filled in by now.
    return CheckFrameSizes();
}

std::string MediaInput::CheckFrameSizes() const {
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVCodecParameters* codec = format_->streams[i]->codecpar;
        if (codec->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (codec->width > maxSide_ || codec->height > maxSide_)
            return "video frame " + std::to_string(codec->width) + "x" + std::to_string(codec->height) +
                   " is larger than the limit of " + std::to_string(maxSide_) + " pixels a side (" +
                   engine::setting::kVideoMaxFrameSide + ")";
    }
    return {};
}

AVIOContext* MediaInput::FromMemory(const std::string& url, bool keep, bool namedByPublicDocument, std::string* error) {
    const auto cancelled = [this] { return interrupt_.callback && interrupt_.callback(interrupt_.opaque) != 0; };
    // A zero or negative timeout becomes one second.
    const auto timeout = std::chrono::seconds(std::max(1, options_.ioTimeoutSeconds));
    MediaFetcher::Result fetched = options_.fetcher->Fetch(url, keep, namedByPublicDocument, timeout, cancelled);
    if (!fetched.bytes) {
        *error = "cannot fetch " + url + ": " + fetched.error;
        return nullptr;
    }
    // Only the first part is fetched with keep set, so nested parts cannot change the origin they
    // are judged by.
    if (keep) partsNamedByPublic_ = fetched.publicOrigin;
    AVIOContext* context = MemoryContext(std::move(fetched.bytes));
    if (!context) *error = "out of memory";
    return context;
}

// Nested opens: a playlist's segments, a container's references, and the first open of a
// packaged file.
int MediaInput::OpenPart(AVIOContext** pb, const std::string& url, int flags) {
    if (flags & AVIO_FLAG_WRITE) return AVERROR(EACCES);
    const MediaTarget target = platform::ClassifyMediaAddress(url, options_.packagedFolder);
    if (target.kind == MediaTarget::Kind::Refused) {
        partFailure_ = target.error;
        return AVERROR(EACCES);
    }
    if (target.kind == MediaTarget::Kind::Remote) {
        *pb = FromMemory(target.address, false, partsNamedByPublic_, &partFailure_);
        if (!*pb) return AVERROR(EIO);
        // Recorded so that ClosePart, or the destructor if the demuxer never closes it, frees it
        // the right way.
        fromMemory_.insert(*pb);
        return 0;
    }
    AVDictionary* dictionary = nullptr;
    av_dict_set(&dictionary, "protocol_whitelist", "file", 0);
    // The explicit scheme keeps FFmpeg from reading a colon in the path as a protocol name.
    const int code = avio_open2(pb, ("file:" + target.address).c_str(), flags, &interrupt_, &dictionary);
    av_dict_free(&dictionary);
    return code;
}

int MediaInput::ClosePart(AVIOContext* pb) {
    // avio_close would treat the MemoryReader behind opaque as FFmpeg's own URL handle.
    if (fromMemory_.erase(pb)) {
        FreeMemoryContext(pb);
        return 0;
    }
    return avio_close(pb);
}

int MediaInput::OnOpen(AVFormatContext* format, AVIOContext** pb, const char* url, int flags, AVDictionary**) {
    return static_cast<MediaInput*>(format->opaque)->OpenPart(pb, url ? url : "", flags);
}

int MediaInput::OnClose(AVFormatContext* format, AVIOContext* pb) {
    return static_cast<MediaInput*>(format->opaque)->ClosePart(pb);
}

}  // namespace kestro::backends::media
