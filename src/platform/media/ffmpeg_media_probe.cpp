/*
 * Opens media with FFmpeg on worker threads and reports picture size, duration and audio presence.
 * Probe starts a thread that runs Inspect, which checks the address, opens it, reads the streams
 * and returns a MediaInfo. The thread hands that result to its ProbeJob, which the caller polls
 * through ready() and info(). All the jobs share one cancellation flag, set when the probe object
 * is destroyed. A log callback for the whole process supplies the detail for error texts.
 */
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "platform/media/media_probe.h"
#include "platform/media/media_address.h"

namespace engine {
namespace {

// FFmpeg reports the reason for many failures (a certificate that does not verify, a refused
// connection) only through av_log. Each probe thread collects its own error lines here; lines
// from other threads go to FFmpeg's default output as before.
thread_local std::string* tCapturedLog = nullptr;

void CaptureLog(void* context, int level, const char* format, va_list args) {
    if (!tCapturedLog) {
        av_log_default_callback(context, level, format, args);
        return;
    }
    // FFmpeg levels grow with verbosity, so anything above AV_LOG_ERROR is a warning or less.
    if (level > AV_LOG_ERROR) return;
    char line[512];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    std::string_view text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    // Each error line replaces the one before, so the last one reported is kept.
    if (!text.empty()) *tCapturedLog = std::string(text);
}

// The callback is global to FFmpeg, so it is set once however many probes are made.
void InstallLogCapture() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(CaptureLog); });
}

struct DictionaryDeleter {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

// result_ is written once, before the release store in Finish. The acquire load in ready() pairs
// with it, so a reader that sees true also sees the whole result. Until then info() gives an empty
// MediaInfo with ok false.
class ProbeJob : public MediaProbe::Pending {
public:
    bool ready() const override { return ready_.load(std::memory_order_acquire); }
    const MediaInfo& info() const override {
        static const MediaInfo kNotYet;
        return ready() ? result_ : kNotYet;
    }

    void Finish(MediaInfo info) {
        result_ = std::move(info);
        ready_.store(true, std::memory_order_release);
    }

private:
    MediaInfo result_;
    std::atomic<bool> ready_{false};
};

struct Cancellation {
    std::atomic<bool> cancelled{false};
};

// A nonzero return makes FFmpeg abandon the blocking call.
int Interrupted(void* opaque) { return static_cast<const Cancellation*>(opaque)->cancelled.load() ? 1 : 0; }

MediaInfo Inspect(const std::string& url, const MediaProbeOptions& options, Cancellation& cancellation) {
    MediaInfo info;
    const MediaTarget target = ClassifyMediaAddress(url);
    if (!target.error.empty()) {
        info.error = target.error;
        return info;
    }

    AVDictionary* raw = MediaOpenOptions(target, url, options.ioTimeoutSeconds, options.caFile);
    std::unique_ptr<AVDictionary, DictionaryDeleter> dictionary(raw);

    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        info.error = "out of memory";
        return info;
    }
    // Set before opening, because the open itself can block on the network.
    context->interrupt_callback = {Interrupted, &cancellation};

    std::string detail;
    tCapturedLog = &detail;
    // avformat_open_input frees the dictionary it is given and puts the unused options in its
    // place, so ownership is released for the call and taken back after it.
    AVDictionary* openOptions = dictionary.release();
    int code = avformat_open_input(&context, target.address.c_str(), nullptr, &openOptions);
    dictionary.reset(openOptions);
    if (code >= 0) {
        code = avformat_find_stream_info(context, nullptr);
        // Only this failure needs a close: when avformat_open_input fails, it frees the context
        // itself.
        if (code < 0) avformat_close_input(&context);
    }
    // Cleared before `detail` goes out of scope, since the pointer refers to this local string.
    tCapturedLog = nullptr;

    if (code < 0) {
        info.error = cancellation.cancelled ? "probe cancelled" : AvErrorText(code);
        if (!detail.empty() && detail != info.error) info.error += " (" + detail + ")";
        return info;
    }

    bool pictureFound = false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO) info.hasAudio = true;
        // Cover art is stored as a video stream; skipping it leaves an audio file's size at 0 by
        // 0.
        const bool picture = codec->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
        if (picture && !pictureFound) {
            pictureFound = true;
            info.width = codec->width;
            info.height = codec->height;
            // The stream's duration counts in its own time base: 450000 at 1/90000 gives 5
            // seconds. It is used only when the container states none.
            if (context->duration == AV_NOPTS_VALUE && stream->duration != AV_NOPTS_VALUE)
                info.duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        }
    }
    // Container durations are in microseconds, so 2500000 gives 2.5 seconds.
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        info.duration = static_cast<double>(context->duration) / AV_TIME_BASE;
    avformat_close_input(&context);
    info.ok = true;
    return info;
}

// One worker thread per probe. Destruction cancels what is still running (FFmpeg polls the
// interrupt callback during I/O) and joins, so no thread outlives the probe.
class FfmpegMediaProbe : public MediaProbe {
public:
    explicit FfmpegMediaProbe(MediaProbeOptions options) : options_(std::move(options)) { InstallLogCapture(); }

    ~FfmpegMediaProbe() override {
        cancellation_.cancelled = true;
        for (auto& worker : workers_) worker.thread.join();
    }

    std::shared_ptr<Pending> Probe(const std::string& url) override {
        JoinFinished();
        auto job = std::make_shared<ProbeJob>();
        // The thread shares ownership of the job, so a caller may drop its handle early. It also
        // uses options_ and cancellation_ through `this`, which is why the destructor must join.
        workers_.push_back({job, std::thread([job, url, this] { job->Finish(Inspect(url, options_, cancellation_)); })});
        return job;
    }

    int Outstanding() const override {
        return static_cast<int>(
            std::count_if(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.job->ready(); }));
    }

private:
    struct Worker {
        std::shared_ptr<ProbeJob> job;
        std::thread thread;
    };

    // Joins before erasing, because destroying a joinable std::thread ends the program. workers_
    // has no lock, so Probe and Outstanding must be called from one thread.
    void JoinFinished() {
        std::erase_if(workers_, [](Worker& worker) {
            if (!worker.job->ready()) return false;
            worker.thread.join();
            return true;
        });
    }

    const MediaProbeOptions options_;
    Cancellation cancellation_;
    std::vector<Worker> workers_;
};

}  // namespace

std::unique_ptr<MediaProbe> MakeFfmpegMediaProbe(MediaProbeOptions options) {
    return std::make_unique<FfmpegMediaProbe>(std::move(options));
}

}  // namespace engine
