// Decode throughput of DecodeImage next to the bare codec calls on the same bytes, a disk hit
// of the dome picture next to a bare decode into fresh memory, and PNG encode time for a
// portrait snapshot.
#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/images/image_store.h"
#include "support/test_world.h"

namespace kestro::bench {

namespace {

using engine::Texture;
using engine::TextureFormat;
using Clock = std::chrono::steady_clock;

// Smooth shapes with sensor-like noise: compresses like a camera frame, not like a flat fill.
Texture MakePhoto(int width, int height, TextureFormat format) {
    Texture photo(width, height, format);
    // The fixed seed repeats the same noise on every run, so the encoded size and the decoding
    // work stay comparable between runs.
    std::mt19937 noise(1234);
    std::uniform_int_distribution<int> grain(-6, 6);
    const int channels = photo.channels();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            const double base[3] = {
                128 + 100 * std::sin(6.0 * u + 2.0 * v),
                128 + 90 * std::cos(4.0 * v - 3.0 * u * v),
                128 + 80 * std::sin(9.0 * (u - 0.5) * (v - 0.3)),
            };
            // Pixels are interleaved row by row: in a 1920-wide RGB24 photo, x = 10, y = 2 starts
            // at byte (2 * 1920 + 10) * 3 = 11550. The cast makes the multiplication run in
            // size_t.
            std::uint8_t* p = &photo.pixels()[(static_cast<std::size_t>(y) * width + x) * channels];
            // The widest channel spans 28 to 228, or 22 to 234 with the grain, so the clamp does
            // not bite with these amplitudes. It matters if they grow, because converting an
            // out-of-range double to a byte is undefined.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(std::clamp(base[c] + grain(noise), 0.0, 255.0));
            if (channels == 4) p[3] = 255;
        }
    }
    return photo;
}

const std::vector<std::uint8_t>& LandscapeJpeg() {
    // Built on the first call and kept for the process. Callers fetch it before their loop, so
    // making the photo and encoding it is not timed.
    static const auto bytes = backends::graphics::EncodeJpeg(MakePhoto(1920, 1080, TextureFormat::RGB24), 90);
    return bytes;
}

const Texture& PortraitPhoto() {
    static const Texture photo = MakePhoto(1080, 1920, TextureFormat::RGB24);
    return photo;
}

const std::vector<std::uint8_t>& PortraitPng() {
    static const auto bytes = backends::graphics::EncodePng(PortraitPhoto(), 6);
    return bytes;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Times DecodeImage as the benchmark's time and the bare decode beside it, per iteration.
template <class BareDecode>
void CompareDecode(benchmark::State& state, const std::vector<std::uint8_t>& bytes, double megapixels,
                   BareDecode bareDecode) {
    double wrapped = 0, bare = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto texture = backends::graphics::DecodeImage(bytes);
        const auto t1 = Clock::now();
        // Both decoders run in the same iteration, so a change in machine load tends to touch both
        // sums. Only the first one becomes the benchmark's reported time.
        const bool ok = bareDecode();
        const auto t2 = Clock::now();
        if (!texture || !ok) {
            state.SkipWithError("decode failed");
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
        benchmark::DoNotOptimize(texture->pixels().data());
        wrapped += Seconds(t1 - t0);
        bare += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    // A failure in the first iteration leaves both sums at zero, and the divisions below need them
    // positive.
    if (wrapped <= 0 || bare <= 0) return;
    const double n = static_cast<double>(state.iterations());
    // A 1920x1080 picture has 2.0736 megapixels, so 10 decodes in 0.1 s give about 207 MP/s.
    state.counters["MP/s"] = megapixels * n / wrapped;
    state.counters["bare_MP/s"] = megapixels * n / bare;
    // Above 1 means DecodeImage takes longer than the bare codec.
    state.counters["time_vs_bare"] = wrapped / bare;
}

void BM_DecodeJpeg1920x1080(benchmark::State& state) {
    const auto& jpeg = LandscapeJpeg();
    tjhandle decoder = tjInitDecompress();
    // The bare decode reuses this one buffer, and filling the vector has already touched its
    // pages, so it pays for no fresh memory. BM_DiskHitDome2048x1024 compares on other terms.
    std::vector<std::uint8_t> pixels(1920 * 1080 * 4);
    CompareDecode(state, jpeg, 1920 * 1080 / 1e6, [&] {
        // A pitch of 0 means tightly packed rows, here 1920 * 4 = 7680 bytes each.
        const int rc = tjDecompress2(decoder, jpeg.data(), jpeg.size(), pixels.data(), 1920, 0, 1080, TJPF_RGBA, 0);
        benchmark::DoNotOptimize(pixels.data());
        return rc == 0;
    });
    tjDestroy(decoder);
}
BENCHMARK(BM_DecodeJpeg1920x1080)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DecodePng1080x1920(benchmark::State& state) {
    const auto& png = PortraitPng();
    std::vector<std::uint8_t> pixels(1080 * 1920 * 4);
    CompareDecode(state, png, 1080 * 1920 / 1e6, [&] {
        png_image image{};
        // libpng's simplified API wants a zeroed struct with its version set before the read
        // begins.
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
        // Must come after the begin call, which fills in the file's own format. Setting it here
        // asks for four bytes per pixel, the size the buffer was made for.
        image.format = PNG_FORMAT_RGBA;
        const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
        benchmark::DoNotOptimize(pixels.data());
        return ok;
    });
}
BENCHMARK(BM_DecodePng1080x1920)->UseManualTime()->Unit(benchmark::kMillisecond);

// The dome picture as a disk hit meets it: the real path (the store's file read, decode, a new
// texture) against a bare decode of the same bytes, held in memory, into a new buffer. Both get
// fresh memory every time, as a launch does: allocations this large are mapped afresh.
void BM_DiskHitDome2048x1024(benchmark::State& state) {
    // Blocks of 1 MiB and more now come from mmap and go back to the system when freed, so the 8
    // MiB pixel buffer faults its pages in anew each time. Setting the value also stops glibc from
    // raising the threshold by itself after such a free. It stays in force for the rest of the
    // process.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const auto jpeg = backends::graphics::EncodeJpeg(MakePhoto(2048, 1024, TextureFormat::RGB24), 90);
    kestro::test::TempDir root;
    const ImageStore store(root.path());
    const std::string address = "https://cdn.example/portal/dome.jpg";
    if (!store.Write(address, jpeg, nullptr)) {
        state.SkipWithError("cannot write the stored picture");
        return;
    }
    tjhandle decoder = tjInitDecompress();
    double diskHit = 0, bare = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto texture = store.Load(address, nullptr);
        const auto t1 = Clock::now();
        // malloc leaves the pages untouched, so the decoder is the first to write them. A vector
        // would zero all 8 MiB first and add that pass to the bare time.
        auto* pixels = static_cast<std::uint8_t*>(std::malloc(2048 * 1024 * 4));
        const int rc = tjDecompress2(decoder, jpeg.data(), jpeg.size(), pixels, 2048, 0, 1024, TJPF_RGBA, 0);
        benchmark::DoNotOptimize(pixels);
        // Taken before the free, so that giving the memory back is not counted.
        const auto t2 = Clock::now();
        std::free(pixels);
        if (!texture || rc != 0) {
            state.SkipWithError("decode failed");
            break;
        }
        diskHit += Seconds(t1 - t0);
        bare += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    tjDestroy(decoder);
    if (diskHit <= 0 || bare <= 0) return;
    const double n = static_cast<double>(state.iterations());
    state.counters["disk_hit_ms"] = diskHit / n * 1e3;
    state.counters["bare_fresh_ms"] = bare / n * 1e3;
    // The inverse of time_vs_bare above: 20 ms bare against 25 ms for the disk hit gives 0.8, and
    // higher is better for the store.
    state.counters["speed_vs_bare"] = bare / diskHit;
}
BENCHMARK(BM_DiskHitDome2048x1024)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EncodePng1080x1920(benchmark::State& state) {
    // Fetched before the loop, so that building the photo on first use stays out of the encode
    // time.
    const Texture& photo = PortraitPhoto();
    std::size_t size = 0;
    for (auto _ : state) {
        const auto png = backends::graphics::EncodePng(photo, static_cast<int>(state.range(0)));
        // Photo and level are the same in every iteration, so the last size stands for the run. It
        // shows what the extra time of level 6 buys over level 1.
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodePng1080x1920)->ArgName("level")->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace kestro::bench

BENCHMARK_MAIN();
