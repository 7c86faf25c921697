// What drawing a text costs the main thread: a text already laid out (every frame while it
// shows) and a text met for the first time (once, when it changes: shaping, lines, fitting).
#include <benchmark/benchmark.h>

#include <string>

#include "kestro/backends/render/font_atlas.h"

namespace kestro::bench {
namespace {

using backends::render::FontAtlas;

const std::string kTexts[] = {
    "Walk through the portal",
    "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643 \u0641\u064A \u0627\u0644\u0645\u0644\u0639\u0628 2027",
    "Your connection is slow: the pictures of the portal are still on their way, please wait a moment "
    "\U0001F3DF\uFE0F \u26BD",
};

bool Loaded(FontAtlas& atlas, benchmark::State& state) {
    std::string error;
    if (!atlas.Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", &error) ||
        !atlas.Load("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", &error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

void BM_KeptText(benchmark::State& state) {
    FontAtlas atlas;
    if (!Loaded(atlas, state)) return;
    const std::string& text = kTexts[state.range(0)];
    atlas.Layout(text, 48, {0.0f, 0.0f}, {900.0f, 160.0f});
    for (auto _ : state) benchmark::DoNotOptimize(atlas.Layout(text, 48, {0.0f, 0.0f}, {900.0f, 160.0f}));
}
BENCHMARK(BM_KeptText)->ArgName("text")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A new box size each time, so the text is shaped and fitted anew.
void BM_NewText(benchmark::State& state) {
    FontAtlas atlas;
    if (!Loaded(atlas, state)) return;
    const std::string& text = kTexts[state.range(0)];
    float width = 900.0f;
    for (auto _ : state) {
        width += 0.5f;
        benchmark::DoNotOptimize(atlas.Layout(text, 48, {0.0f, 0.0f}, {width, 160.0f}));
    }
}
BENCHMARK(BM_NewText)->ArgName("text")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestro::bench

BENCHMARK_MAIN();
