// The validator's report a hunt relaunch waits for, after an edit of the marker feed that leaves
// its pictures as they are (whitespace), and after a change of one marker picture: the marker
// ratings are kept by picture, so only a changed picture is rated again.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "host/preview_report.h"
#include "host/preview_source.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/storage/files.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;

// Cold: a fresh report each time, as every relaunch after an edit of the feed was before ratings were kept.
enum class Edit { Cold, None, Whitespace, OnePicture };

void Report(benchmark::State& state, Edit edit) {
    kestro::test::TempDir dir;
    const fs::path content = dir.path() / "content";
    fs::create_directories(content);
    fs::copy(fs::path(KESTRO_SOURCE_DIR) / "content" / "program", content / "program", fs::copy_options::recursive);
    kestro::host::LaunchChoices choices;
    choices.experience = "hunt";
    choices.clip = "none";
    std::string error;
    const auto scenario = kestro::host::PreviewScenario(content, choices, &error);
    if (!scenario) {
        state.SkipWithError(error.c_str());
        return;
    }
    kestro::host::ValidationReports reports;
    const fs::path feed = content / "program/feeds/markers.json";
    const fs::path page = content / "program/markers/page2.jpg";
    const std::string text = *kestro::platform::ReadTextFile(feed);
    auto picture = kestro::backends::graphics::LoadImageFile(page, &error);
    int round = 0;
    reports.Report(*scenario, "warm");  // the first launch's report: every picture rated
    for (auto _ : state) {
        ++round;
        if (edit == Edit::Whitespace) kestro::platform::WriteTextFileAtomic(feed, text + std::string(round, ' '));
        if (edit == Edit::OnePicture) {
            state.PauseTiming();
            picture->pixels()[round % picture->pixels().size()] ^= 0xff;
            kestro::platform::WriteFileAtomic(page, kestro::backends::graphics::EncodePng(*picture));
            state.ResumeTiming();
        }
        if (edit == Edit::Cold) {
            kestro::host::ValidationReports fresh;
            benchmark::DoNotOptimize(fresh.Report(*scenario, std::to_string(round)));
            continue;
        }
        benchmark::DoNotOptimize(reports.Report(*scenario, std::to_string(round)));
    }
}

}  // namespace

BENCHMARK_CAPTURE(Report, cold, Edit::Cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Report, unchanged_content, Edit::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Report, feed_whitespace_edited, Edit::Whitespace)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Report, one_marker_picture_changed, Edit::OnePicture)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
