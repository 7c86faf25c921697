// Time per camera frame of the marker recogniser (detection plus tracking, and detection alone)
// with 10 targets on one core, and its detection rate and false sightings on a synthetic set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/tracking/marker_features.h"
#include "platform/tracking/marker_recognizer.h"
#include "platform/tracking/synthetic_views.h"

namespace {

using namespace engine;

constexpr int kTargets = 10;

cv::Mat Grey(const cv::Mat& rgb) {
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    return grey;
}

std::vector<cv::Mat> Pages() {
    std::vector<cv::Mat> pages;
    for (int i = 0; i < kTargets; ++i) pages.push_back(MakeMarkerPicture(static_cast<std::uint32_t>(i)));
    return pages;
}

void Load(MarkerRecognizer& recognizer, const std::vector<cv::Mat>& pages) {
    for (int i = 0; i < kTargets; ++i) recognizer.AddTarget(i, TextureFromRgb(pages[i]), 0.2f);
    recognizer.WaitUntilReady();
}

// A hand-held camera over a table with two program pages: 90 frames of slow sway.
std::vector<cv::Mat> HandHeldClip(const std::vector<cv::Mat>& pages, cv::Size size) {
    const cv::Mat table = MakeClutter(77, size);
    std::vector<cv::Mat> frames;
    for (int f = 0; f < 90; ++f) {
        ViewParams left;
        left.heightFraction = 0.45f;
        left.centre = {0.27f + 0.03f * std::sin(f * 0.11f), 0.5f + 0.03f * std::cos(f * 0.07f)};
        left.rotationDegrees = 6.0f * std::sin(f * 0.05f);
        left.tiltDegrees = 15.0f + 8.0f * std::sin(f * 0.09f);
        ViewParams right = left;
        right.centre.x += 0.46f;
        right.noise = 3.0f;
        frames.push_back(Grey(RenderView(RenderView(table, pages[2], left), pages[6], right, nullptr, f)));
    }
    return frames;
}

void BM_DetectAndTrack(benchmark::State& state) {
    const cv::Size size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto pages = Pages();
    const auto clip = HandHeldClip(pages, size);
    MarkerRecognizer recognizer;
    Load(recognizer, pages);
    std::size_t frame = 0;
    double detections = 0;
    double seen = 0;
    for (auto _ : state) {
        const auto sightings = recognizer.Process(clip[frame++ % clip.size()]);
        detections += recognizer.lastFrameDetected();
        seen += static_cast<double>(sightings.size());
        benchmark::DoNotOptimize(sightings.data());
    }
    state.counters["detection_frames"] = benchmark::Counter(detections / state.iterations());
    state.counters["pages_seen_per_frame"] = benchmark::Counter(seen / state.iterations());
}
BENCHMARK(BM_DetectAndTrack)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);

void BM_DetectionOnly(benchmark::State& state) {
    const cv::Size size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto pages = Pages();
    const auto clip = HandHeldClip(pages, size);
    MarkerRecognizer recognizer;
    Load(recognizer, pages);
    std::size_t frame = 0;
    for (auto _ : state) {
        recognizer.Forget();
        benchmark::DoNotOptimize(recognizer.Process(clip[frame++ % clip.size()]).data());
    }
}
BENCHMARK(BM_DetectionOnly)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);

void BM_MarkerFeatures(benchmark::State& state) {
    const cv::Mat page = Grey(MakeMarkerPicture(1));
    for (auto _ : state) benchmark::DoNotOptimize(ComputeMarkerFeatures(page, RecognizerOptions{}));
}
BENCHMARK(BM_MarkerFeatures)->Unit(benchmark::kMillisecond);

double CornerError(const Quad& a, const Quad& b) {
    double worst = 0.0;
    for (int i = 0; i < 4; ++i) worst = std::max(worst, cv::norm(a[i] - b[i]));
    return worst;
}

// Single frames seen afresh at 640 x 480: 400 views of a loaded page (20-90% of the frame
// height, rotated, tilted, blurred, darkened or brightened, noisy), 200 cluttered frames with no
// page and 200 with a page that is not loaded.
void BM_SyntheticSet(benchmark::State& state) {
    const cv::Size size(640, 480);
    const auto pages = Pages();
    MarkerRecognizer recognizer;
    Load(recognizer, pages);
    for (auto _ : state) {
        cv::RNG rng(7);
        int views = 0, correct = 0, large = 0, largeCorrect = 0, wrong = 0, empty = 0, lookAlike = 0;
        for (int v = 0; v < 400; ++v) {
            recognizer.Forget();
            ViewParams view;
            view.heightFraction = rng.uniform(0.2f, 0.9f);
            view.centre = {rng.uniform(0.35f, 0.65f), rng.uniform(0.4f, 0.6f)};
            view.rotationDegrees = rng.uniform(-40.0f, 40.0f);
            view.tiltDegrees = rng.uniform(-40.0f, 40.0f);
            view.blurSigma = rng.uniform(0.0f, 1.5f);
            view.gain = rng.uniform(0.5f, 1.4f);
            view.noise = rng.uniform(0.0f, 6.0f);
            const int shown = v % kTargets;
            Quad truth;
            const cv::Mat frame = Grey(RenderView(MakeClutter(1000 + v, size), pages[shown], view, &truth, v));
            bool right = false;
            for (const auto& s : recognizer.Process(frame)) {
                const bool ok = s.target == shown && CornerError(s.outline, truth) < 0.1 * view.heightFraction * size.height;
                right = right || ok;
                wrong += !ok;
            }
            ++views;
            correct += right;
            if (view.heightFraction >= 0.3f) {
                ++large;
                largeCorrect += right;
            }
        }
        for (int v = 0; v < 200; ++v) {
            recognizer.Forget();
            empty += static_cast<int>(recognizer.Process(Grey(MakeClutter(5000 + v, size))).size());
            ViewParams view;
            view.heightFraction = rng.uniform(0.3f, 0.9f);
            view.rotationDegrees = rng.uniform(-30.0f, 30.0f);
            view.tiltDegrees = rng.uniform(-30.0f, 30.0f);
            recognizer.Forget();
            lookAlike += static_cast<int>(
                recognizer.Process(Grey(RenderView(MakeClutter(7000 + v, size), MakeMarkerPicture(100 + v), view))).size());
        }
        state.counters["detection_rate"] = static_cast<double>(correct) / views;
        state.counters["detection_rate_30pct_up"] = static_cast<double>(largeCorrect) / large;
        state.counters["wrong_or_misplaced"] = wrong;
        state.counters["false_on_200_empty"] = empty;
        state.counters["false_on_200_lookalike"] = lookAlike;
    }
}
BENCHMARK(BM_SyntheticSet)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1);  // one core
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
