/*
 * Inspects media on worker threads and reports picture size, duration, the presence of audio, or
 * an error. Probe returns a ProbeJob at once; its worker runs Inspect, which opens a MediaInput
 * and reads the stream parameters, then publishes the outcome through Finish. One cancellation
 * flag serves all workers and is set only by the destructor. The worker list has no lock and the
 * workers never touch it, so calls on the probe itself belong on one thread.
 */
#include "kestro/backends/media/ffmpeg_media_probe.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "kestro/backends/media/media_input.h"
#include "kestro/platform/engine/thread_start.h"
#include "kestro/platform/media/media_probe.h"

namespace kestro::backends::media {

using platform::MediaInfo;
using platform::MediaProbe;

namespace {

class ProbeJob : public MediaProbe::Pending {
public:
    bool ready() const override { return ready_.load(std::memory_order_acquire); }
    const MediaInfo& info() const override {
        static const MediaInfo kNotYet;
        return ready() ? result_ : kNotYet;
    }

    // The result is written before the release store, so a thread that sees ready() return true
    // through its acquire load also sees the whole result. It must not be written again after
    // that, because info() hands out a reference to it.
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

int Interrupted(void* opaque) { return static_cast<const Cancellation*>(opaque)->cancelled.load() ? 1 : 0; }

MediaInfo Inspect(const std::string& url, bool namedByPublicDocument, const MediaProbeOptions& options,
                  Cancellation& cancellation) {
    MediaInfo info;
    std::string error;
    const auto input = MediaInput::Open(url, namedByPublicDocument, options, {Interrupted, &cancellation}, &error);
    if (!input) {
        // A cancelled open also fails with some I/O error text, so the flag decides which reason
        // is reported.
        info.error = cancellation.cancelled ? "probe cancelled" : error;
        return info;
    }
    const AVFormatContext* context = input->format();
    bool pictureFound = false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO) info.hasAudio = true;
        // Cover art in an audio file is stored as a video stream; it must not give the file a
        // picture size.
        const bool picture = codec->codec_type == AVMEDIA_TYPE_VIDEO &&
                             !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
        if (picture && !pictureFound) {
            pictureFound = true;
            info.width = codec->width;
            info.height = codec->height;
            // Used when the container states no duration: ticks times the time base, so 450000
            // ticks at 1/90000 give 5 seconds.
            if (context->duration == AV_NOPTS_VALUE && stream->duration != AV_NOPTS_VALUE)
                info.duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        }
    }
    // Container durations count in units of AV_TIME_BASE, a millionth of a second: 12500000 gives
    // 12.5.
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        info.duration = static_cast<double>(context->duration) / AV_TIME_BASE;
    info.ok = true;
    return info;
}

// One worker thread per probe. Destruction cancels what is still running (FFmpeg polls the
// interrupt callback during I/O) and joins, so no thread outlives the probe.
class FfmpegMediaProbe : public MediaProbe {
public:
    explicit FfmpegMediaProbe(MediaProbeOptions options) : options_(SharingFetches(std::move(options))) {}

    ~FfmpegMediaProbe() override {
        // Set before the joins, which would otherwise wait for each running probe to finish its
        // I/O.
        cancellation_.cancelled = true;
        for (auto& worker : workers_) worker.thread.join();
    }

    std::shared_ptr<Pending> Probe(const std::string& url, bool namedByPublicDocument) override {
        JoinFinished();
        auto job = std::make_shared<ProbeJob>();
        Worker worker{job, {}};
        // StartThread returns an empty string on success. On failure the job is finished here with
        // the error, so a caller polling it is not left waiting, and no worker is stored.
        if (std::string error = engine::StartThread(worker.thread, "Media probe for " + url,
                                                    [job, url, namedByPublicDocument, this] {
                                                        // The captured job keeps the result alive if the
                                                        // caller drops its pointer; options_ and
                                                        // cancellation_ stay valid because the destructor
                                                        // joins first.
                                                        job->Finish(Inspect(url, namedByPublicDocument, options_,
                                                                            cancellation_));
                                                    });
            !error.empty()) {
            MediaInfo failed;
            failed.error = std::move(error);
            job->Finish(std::move(failed));
            return job;
        }
        workers_.push_back(std::move(worker));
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

    void JoinFinished() {
        std::erase_if(workers_, [](Worker& worker) {
            if (!worker.job->ready()) return false;
            // Finish is the last thing a worker does, so this join hardly blocks.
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

}  // namespace kestro::backends::media
