// Time per camera frame of the marker recogniser (detection plus tracking, and detection alone)
// with 10 targets on one core, and its detection rate and false sightings on a synthetic set;
// and on real photographs held as pages under steep views, a covering hand, low light and motion;
// and the frame loop's own time per frame at 30 frames a second when it recognises in the frame
// (as before) and when it hands frames to the recognition worker.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "kestro/backends/tracking/marker_features.h"
#include "kestro/backends/tracking/marker_recognizer.h"
#include "kestro/backends/tracking/recognition_worker.h"
#include "kestro/backends/tracking/synthetic_views.h"
#include "kestro/platform/tracking/found_lost_filter.h"
#include "support/photograph_pages.h"

namespace kestro::bench {

namespace {

using namespace engine;
using backends::tracking::ComputeMarkerFeatures;
using backends::tracking::GreyFromTexture;
using backends::tracking::MakeClutter;
using backends::tracking::MakeMarkerPicture;
using backends::tracking::MarkerRecognizer;
using backends::tracking::MarkerSighting;
using backends::tracking::Quad;
using backends::tracking::RandomHandHeldView;
using backends::tracking::RecognitionWorker;
using backends::tracking::RenderView;
using backends::tracking::TextureFromRgb;
using backends::tracking::ViewParams;
using platform::FoundLostFilter;
using platform::RecognizerOptions;

// Pages are numbered 0 to 9, and the same number serves as picture number, index into the page
// vector and target id.
constexpr int kTargets = 10;

cv::Mat Grey(const cv::Mat& rgb) {
    cv::Mat grey;
    // Pictures here are in RGB order, not OpenCV's customary BGR; the wrong conversion code would
    // swap the weights of red and blue.
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    return grey;
}

std::vector<cv::Mat> Pages() {
    std::vector<cv::Mat> pages;
    for (int i = 0; i < kTargets; ++i) pages.push_back(MakeMarkerPicture(static_cast<std::uint32_t>(i)));
    return pages;
}

// Registers each page under its index, so that a sighting's target can be compared directly with
// the page shown. It needs at least kTargets pages, and waits until the recogniser is ready so
// that callers start with the full set.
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
        // The centre sways by 0.03 around its mean, so x stays between 0.24 and 0.30. Each motion
        // has its own frequency, which keeps position, rotation and tilt from moving in step.
        left.centre = {0.27f + 0.03f * std::sin(f * 0.11f), 0.5f + 0.03f * std::cos(f * 0.07f)};
        left.rotationDegrees = 6.0f * std::sin(f * 0.05f);
        left.tiltDegrees = 15.0f + 8.0f * std::sin(f * 0.09f);
        // Copied after the sway is set, so both pages move together as under one camera; the
        // second lies 0.46 further right, between 0.70 and 0.76.
        ViewParams right = left;
        right.centre.x += 0.46f;
        right.noise = 3.0f;
        // The inner call lays page 2 on the table and the outer call lays page 6 on that result,
        // so one frame holds both.
        frames.push_back(Grey(RenderView(RenderView(table, pages[2], left), pages[6], right, nullptr, f)));
    }
    return frames;
}

// Pages, clip and loading are prepared before the timed loop. The recogniser keeps its state
// between iterations, so tracking can carry on from frame to frame.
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
        // The clip repeats after frame 89. The pose jumps there, with rotation going from about
        // -5.8 degrees back to 0, so a long run includes that jump once per 90 frames.
        const auto sightings = recognizer.Process(clip[frame++ % clip.size()]);
        detections += recognizer.lastFrameDetected();
        seen += static_cast<double>(sightings.size());
        benchmark::DoNotOptimize(sightings.data());
    }
    // Averages over all iterations: 9 detection frames in 90 would give 0.1, and both pages seen
    // in every frame would give 2 pages per frame.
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
        // Drops what was carried over from the previous frame, so each Process has to find the
        // pages afresh; the loaded targets stay. The call is inside the timed loop and counts
        // towards the result.
        recognizer.Forget();
        benchmark::DoNotOptimize(recognizer.Process(clip[frame++ % clip.size()]).data());
    }
}
BENCHMARK(BM_DetectionOnly)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);

// Times the feature computation for a single page with default options. The grey conversion is
// done once beforehand and is not measured.
void BM_MarkerFeatures(benchmark::State& state) {
    const cv::Mat page = Grey(MakeMarkerPicture(1));
    for (auto _ : state) benchmark::DoNotOptimize(ComputeMarkerFeatures(page, RecognizerOptions{}));
}
BENCHMARK(BM_MarkerFeatures)->Unit(benchmark::kMillisecond);

// A camera over a table at 640 x 480: empty, two pages swaying in view, empty, one page, empty.
struct LoopClip {
    // Both vectors run in parallel: entry f of one belongs to entry f of the other.
    std::vector<std::shared_ptr<Texture>> frames;
    std::vector<std::set<int>> inView;  // the pages in each frame
};

LoopClip FrameLoopClip(const std::vector<cv::Mat>& pages) {
    const cv::Size size(640, 480);
    const cv::Mat table = MakeClutter(31, size);
    LoopClip clip;
    // 270 frames are 9 seconds at 30 a second: pages 2 and 6 show in frames 30 to 119, page 8 in
    // 150 to 239, and the rest hold only the table.
    for (int f = 0; f < 270; ++f) {
        ViewParams view;
        view.heightFraction = 0.45f;
        view.centre = {0.27f + 0.03f * std::sin(f * 0.11f), 0.5f + 0.03f * std::cos(f * 0.07f)};
        view.rotationDegrees = 6.0f * std::sin(f * 0.05f);
        view.tiltDegrees = 12.0f * std::sin(f * 0.09f);
        view.noise = 2.0f;
        // This shares the table's pixels without copying. The branches below assign a newly
        // rendered picture to frame instead of drawing into it, so the table stays clean for later
        // frames.
        cv::Mat frame = table;
        std::set<int> shown;
        if (f >= 30 && f < 120) {
            ViewParams right = view;
            right.centre.x += 0.46f;
            frame = RenderView(RenderView(table, pages[2], view, nullptr, f), pages[6], right, nullptr, f);
            shown = {2, 6};
        } else if (f >= 150 && f < 240) {
            view.centre.x = 0.5f;
            view.heightFraction = 0.6f;
            frame = RenderView(table, pages[8], view, nullptr, f);
            shown = {8};
        }
        clip.frames.push_back(TextureFromRgb(frame));
        clip.inView.push_back(shown);
    }
    return clip;
}

// Nearest-rank percentile, sorting its own copy. With 270 values, a share of 0.5 takes index 134,
// 0.99 takes ceil(267.3) - 1 = 267 and 1.0 takes the last, 269. The list must not be empty, since
// the index is clamped to size - 1.
double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

// The frame loop at 30 frames a second over the clip: its own time in each frame (recognition
// in the frame, or handing the frame over and taking the newest result), how many frames after a
// page comes into view it is found (3-frame hysteresis), and sightings of pages not in view.
void BM_FrameLoop(benchmark::State& state) {
    const bool worker = state.range(0) != 0;
    const auto pages = Pages();
    const LoopClip clip = FrameLoopClip(pages);
    const auto frameTime = std::chrono::microseconds(33333);
    for (auto _ : state) {
        // Both are built anew in every iteration, so no sightings carry over, but only the one
        // being measured is given targets.
        MarkerRecognizer recognizer;
        RecognitionWorker background;
        if (worker) {
            for (int i = 0; i < kTargets; ++i) background.AddTarget(i, TextureFromRgb(pages[i]), 0.2f);
            background.WaitUntilReady();
        } else {
            Load(recognizer, pages);
        }
        std::vector<double> ms;
        std::map<int, FoundLostFilter> filters;
        std::map<int, int> cameIntoView;
        int worstFoundAfter = 0, falseSightings = 0, results = 0;
        std::map<std::uint64_t, std::size_t> frameOf;  // worker frame number -> clip frame
        // Start times follow a fixed schedule instead of a pause after the work. A frame that
        // takes 5 ms still leaves the next start 33.333 ms after the last, and after an overrun
        // sleep_until returns at once until the loop has caught up.
        auto next = std::chrono::steady_clock::now();
        for (std::size_t f = 0; f < clip.frames.size(); ++f) {
            std::this_thread::sleep_until(next);
            next += frameTime;
            const auto start = std::chrono::steady_clock::now();
            std::optional<std::vector<MarkerSighting>> sightings;
            std::size_t seenIn = f;
            if (worker) {
                // The conversion to grey happens on the loop's thread and is part of its measured
                // time. The number returned by Submit is remembered, because a result may belong
                // to an earlier frame than the current one.
                frameOf[background.Submit(GreyFromTexture(*clip.frames[f]))] = f;
                if (auto result = background.TakeResult()) {
                    seenIn = frameOf[result->frame];
                    sightings = std::move(result->sightings);
                }
            } else {
                sightings = recognizer.Process(*clip.frames[f]);
            }
            // Taken before the scoring below, so that the bookkeeping does not count as frame
            // time.
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            // Notes the frame in which a page appears, being absent from the one before: 30 for
            // pages 2 and 6, 150 for page 8. This has to come before the continue, or an
            // appearance in a frame without a result would be missed.
            for (int page : clip.inView[f])
                if (f == 0 || !clip.inView[f - 1].count(page)) cameIntoView[page] = static_cast<int>(f);
            // No result yet is different from a result with no sightings: the first leaves the
            // filters untouched, the second tells every filter that its page was not seen.
            if (!sightings) continue;
            ++results;
            for (int id = 0; id < kTargets; ++id) {
                const bool seen = std::any_of(sightings->begin(), sightings->end(),
                                              [&](const MarkerSighting& s) { return s.target == id; });
                // Judged against the frame the result was computed from. If a result for frame 119
                // arrives at frame 121, page 2 in it is correct although it has already left the
                // view.
                if (seen && !clip.inView[seenIn].count(id)) ++falseSightings;
                // Uses the current loop frame, so the worker's lag counts as well. The first frame
                // in view counts as 1: a page appearing at 30 and found at 32 gives 3.
                if (filters[id].Observe(seen) == FoundLostFilter::Change::Found)
                    worstFoundAfter = std::max(worstFoundAfter, static_cast<int>(f) - cameIntoView[id] + 1);
            }
        }
        state.counters["median_ms"] = Percentile(ms, 0.5);
        state.counters["p99_ms"] = Percentile(ms, 0.99);
        state.counters["worst_ms"] = Percentile(ms, 1.0);
        state.counters["found_within_frames"] = worstFoundAfter;
        state.counters["false_sightings"] = falseSightings;
        state.counters["results_per_frame"] = static_cast<double>(results) / static_cast<double>(clip.frames.size());
    }
}
// One iteration plays the whole clip in real time, about 9 seconds, first in the frame (0) and
// then with the worker (1).
BENCHMARK(BM_FrameLoop)->ArgName("worker")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// Compares corners of equal index and returns the largest distance in pixels, so an outline in the
// right place but starting at another corner still scores as far off.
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
        // Seeded inside the loop, so every iteration draws the same views.
        cv::RNG rng(7);
        int views = 0, correct = 0, large = 0, largeCorrect = 0, wrong = 0, empty = 0, lookAlike = 0;
        for (int v = 0; v < 400; ++v) {
            recognizer.Forget();
            const ViewParams view = RandomHandHeldView(rng, 0.2f);
            // Cycles through the pages, giving each of the 10 targets 40 of the 400 views.
            const int shown = v % kTargets;
            Quad truth;
            const cv::Mat frame = Grey(RenderView(MakeClutter(1000 + v, size), pages[shown], view, &truth, v));
            bool right = false;
            for (const auto& s : recognizer.Process(frame)) {
                // Corners may be off by up to a tenth of the page's height in the frame: at a
                // height fraction of 0.5 that is 0.1 * 0.5 * 480 = 24 pixels.
                const bool ok = s.target == shown &&
                                CornerError(s.outline, truth) < 0.1 * view.heightFraction * size.height;
                right = right || ok;
                // Counts sightings, not views: a view with one good and one bad sighting adds to
                // both correct and wrong.
                wrong += !ok;
            }
            ++views;
            correct += right;
            // Pages filling at least 30% of the frame height are also tallied separately, giving a
            // rate without the smallest views.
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
            // Forgotten again, so the empty frame just processed cannot influence this one.
            recognizer.Forget();
            // Picture numbers 100 to 299 lie outside the loaded 0 to 9, so every sighting here is
            // false.
            lookAlike += static_cast<int>(
                recognizer.Process(Grey(RenderView(MakeClutter(7000 + v, size), MakeMarkerPicture(100 + v), view)))
                    .size());
        }
        state.counters["detection_rate"] = static_cast<double>(correct) / views;
        state.counters["detection_rate_30pct_up"] = static_cast<double>(largeCorrect) / large;
        state.counters["wrong_or_misplaced"] = wrong;
        state.counters["false_on_200_empty"] = empty;
        state.counters["false_on_200_lookalike"] = lookAlike;
    }
}
BENCHMARK(BM_SyntheticSet)->Iterations(1)->Unit(benchmark::kSecond);

// Real photographs held as printed pages, each seen afresh in a 12-frame hand-held clip under
// every hard view (steep, a quarter covered, dark, moving) over a cluttered table, and the same
// for photographs that are not loaded. Per condition: the share of clips in which the page is
// found (3-frame hysteresis), the median and worst frames to found, and sightings that are not
// the page shown or not where it lies.
void BM_PhotographSet(benchmark::State& state) {
    constexpr int kClipFrames = 12;
    const cv::Size size(640, 480);
    MarkerRecognizer recognizer;
    std::vector<cv::Mat> photographs;
    for (const auto& name : test::kMarkerPhotographs) photographs.push_back(test::LoadPhotograph(name));
    // The index becomes the target id, which the scoring below compares with shown.
    for (std::size_t i = 0; i < photographs.size(); ++i)
        recognizer.AddTarget(static_cast<int>(i), TextureFromRgb(photographs[i]), 0.2f);
    recognizer.WaitUntilReady();
    std::vector<cv::Mat> others;
    for (const auto& name : test::kOtherPhotographs) others.push_back(test::LoadPhotograph(name));
    const auto views = test::HardViews();
    for (auto _ : state) {
        struct Tally {
            int clips = 0, found = 0, misplaced = 0, onOthers = 0;
            std::vector<double> framesToFound;
        };
        std::map<std::string, Tally> tallies;
        int clipsWithoutPage = 0;
        // Advances with every clip, loaded or not, so each gets its own table; starting at 0 again
        // in each iteration repeats the same set.
        std::uint32_t seed = 0;
        for (const auto& hard : views) {
            for (std::size_t shown = 0; shown < photographs.size(); ++shown) {
                std::vector<Quad> truth;
                const auto clip = test::HandHeldGreyClip(MakeClutter(9000 + seed++, size), photographs[shown],
                                                         hard.view, kClipFrames, &truth);
                // Recogniser and filter both start afresh, so a page found in one clip gives the
                // next no head start.
                recognizer.Forget();
                FoundLostFilter filter;
                // Views that share a condition name add to the same tally.
                Tally& tally = tallies[hard.condition];
                ++tally.clips;
                for (int f = 0; f < kClipFrames; ++f) {
                    bool seen = false;
                    for (const auto& s : recognizer.Process(clip[f])) {
                        const bool right = s.target == static_cast<int>(shown) &&
                                           CornerError(s.outline, truth[f]) <
                                               0.1 * hard.view.heightFraction * size.height;
                        // Only a correctly placed sighting of the shown page feeds the filter; a
                        // misplaced one is counted but cannot help the page to be found.
                        seen = seen || right;
                        tally.misplaced += !right;
                    }
                    if (filter.Observe(seen) == FoundLostFilter::Change::Found) {
                        ++tally.found;
                        tally.framesToFound.push_back(f + 1);
                    }
                }
            }
            // No filter here: each single sighting in any of the 12 frames counts as false, even
            // one that hysteresis would have held back.
            for (std::size_t other = 0; other < others.size(); ++other) {
                const auto clip = test::HandHeldGreyClip(MakeClutter(9000 + seed++, size), others[other], hard.view,
                                                         kClipFrames);
                recognizer.Forget();
                ++clipsWithoutPage;
                for (const auto& frame : clip)
                    tallies[hard.condition].onOthers += static_cast<int>(recognizer.Process(frame).size());
            }
        }
        for (auto& [condition, tally] : tallies) {
            state.counters["found_" + condition] = static_cast<double>(tally.found) / tally.clips;
            state.counters["wrong_or_misplaced_" + condition] = tally.misplaced;
            state.counters["false_on_other_photographs_" + condition] = tally.onOthers;
            // A condition in which no page was found has no frame counts to rank, and Percentile
            // needs at least one value, so its two counters are left out.
            if (tally.framesToFound.empty()) continue;
            state.counters["frames_to_found_median_" + condition] = Percentile(tally.framesToFound, 0.5);
            state.counters["frames_to_found_worst_" + condition] = Percentile(tally.framesToFound, 1.0);
        }
        state.counters["clips_without_page"] = clipsWithoutPage;
    }
}
BENCHMARK(BM_PhotographSet)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace kestro::bench

int main(int argc, char** argv) {
    using namespace kestro;
    // Set before any benchmark runs, so that OpenCV's own parallel loops do not spread over
    // several cores and shorten the times.
    cv::setNumThreads(1);  // one core
    benchmark::Initialize(&argc, argv);
    // An argument the library does not know ends the program with 1 before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
