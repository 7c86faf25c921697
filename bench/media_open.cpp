// Time to the first picture of a clip and requests per clip, against the HTTPS fixture
// answering each request after 100 ms. Baseline: the probe and then the decoder each let
// FFmpeg open the https address itself. Shared: one fetch through the module's HTTP client,
// read from memory by the probe and then by the decoder (a fresh fetcher each round, as a
// launch starts with).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "content_server/content_server.h"
#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/backends/media/video_frame_decoder.h"
#include "kestro/platform/media/media_probe.h"

namespace kestro::bench {

namespace {

constexpr int kDelayMs = 100;
const char* const kClips[] = {"portal/video/portal_fire.mp4", "program/video/marker.mp4"};

struct Fixture {
    explicit Fixture(const char* clip) {
        const auto file = std::filesystem::path(KESTRO_SOURCE_DIR) / "content" / clip;
        std::ifstream in(file, std::ios::binary);
        kestro::content::Response response;
        response.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        response.contentType = "video/mp4";
        response.delayMs = kDelayMs;
        server.Serve("/clip.mp4", response);
        url = server.baseUrl() + "/clip.mp4";
    }
    kestro::content::ContentServer server;
    std::string url;
};

// The earlier path: FFmpeg's own https with certificate checks, opened once to probe and
// once more to decode the first picture.
bool FfmpegOpen(const std::string& url, const std::string& caFile, bool decodeFirstPicture) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "https,tls,tcp", 0);
    av_dict_set(&options, "tls_verify", "1", 0);
    av_dict_set(&options, "ca_file", caFile.c_str(), 0);
    AVFormatContext* format = nullptr;
    int code = avformat_open_input(&format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (code < 0) return false;
    bool ok = avformat_find_stream_info(format, nullptr) >= 0;
    if (ok && decodeFirstPicture) {
        const AVCodec* decoder = nullptr;
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        AVCodecContext* codec = stream >= 0 ? avcodec_alloc_context3(decoder) : nullptr;
        ok = codec && avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
             avcodec_open2(codec, decoder, nullptr) >= 0;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool decoded = false;
        while (ok && !decoded && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
                decoded = avcodec_receive_frame(codec, frame) == 0;
            av_packet_unref(packet);
        }
        ok = ok && decoded;
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }
    avformat_close_input(&format);
    return ok;
}

void Report(benchmark::State& state, Fixture& fixture, double seconds, int failures) {
    const double rounds = static_cast<double>(state.iterations());
    state.counters["requests_per_clip"] = fixture.server.Requests().size() / rounds;
    state.counters["first_picture_ms"] = seconds * 1000.0 / rounds;
    state.counters["failures"] = failures;
}

void BM_FirstPicture_BaselineProbeThenDecoderEachOpen(benchmark::State& state) {
    Fixture fixture(kClips[state.range(0)]);
    const std::string caFile = fixture.server.caFile().string();
    double seconds = 0;
    int failures = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const bool ok = FfmpegOpen(fixture.url, caFile, false) && FfmpegOpen(fixture.url, caFile, true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        failures += !ok;
    }
    Report(state, fixture, seconds, failures);
}

void BM_FirstPicture_SharedFetch(benchmark::State& state) {
    Fixture fixture(kClips[state.range(0)]);
    double seconds = 0;
    int failures = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        backends::media::MediaProbeOptions options;
        options.caFile = fixture.server.caFile().string();
        options = backends::media::SharingFetches(options);
        auto probe = backends::media::MakeFfmpegMediaProbe(options);
        auto pending = probe->Probe(fixture.url, false);
        while (!pending->ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        bool ok = pending->info().ok;
        if (ok) {
            backends::media::VideoFrameDecoder decoder(fixture.url, false, options);
            ok = decoder.FrameAt(0.0, true) != nullptr;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        failures += !ok;
    }
    Report(state, fixture, seconds, failures);
}

// Side by side: the fire clip (0) and the marker clip (1).
BENCHMARK(BM_FirstPicture_BaselineProbeThenDecoderEachOpen)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPicture_SharedFetch)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace kestro::bench

BENCHMARK_MAIN();
