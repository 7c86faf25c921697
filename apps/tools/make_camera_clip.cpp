// Writes the frames of the sample camera clip: program pages coming into view of a hand-held
// camera over a table and leaving again. ffmpeg turns the frames into the clip.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/tracking/synthetic_views.h"

namespace kestro {

namespace {

// A wooden table top with a mug, a pen and a match scarf on it, as the camera looks down at it.
cv::Mat Table(cv::Size size) {
    cv::Mat table(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const int plank = y / 96;
            const double grain = 0.5 + 0.25 * std::sin(x * 0.045 + plank * 2.1 + 3.0 * std::sin(y * 0.07 + x * 0.004)) +
                                 0.25 * std::sin(x * 0.31 + plank);
            const double seam = y % 96 < 2 ? 0.55 : 1.0;
            table.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>((150 + 40 * grain) * seam),
                                                  cv::saturate_cast<uchar>((100 + 30 * grain) * seam),
                                                  cv::saturate_cast<uchar>((60 + 20 * grain) * seam));
        }
    // Colours are R, G, B: the frames are RGB.
    cv::circle(table, {70, 400}, 52, {235, 235, 240}, cv::FILLED, cv::LINE_AA);  // the mug from above
    cv::circle(table, {70, 400}, 40, {70, 40, 25}, cv::FILLED, cv::LINE_AA);
    cv::ellipse(table, {128, 400}, {16, 22}, 0, -90, 90, {235, 235, 240}, 8, cv::LINE_AA);
    cv::line(table, {540, 60}, {620, 190}, {30, 60, 170}, 9, cv::LINE_AA);  // a pen
    cv::line(table, {612, 177}, {620, 190}, {230, 230, 230}, 9, cv::LINE_AA);
    for (int i = 0; i < 6; ++i)  // the end of a striped scarf
        cv::rectangle(table, {560 + i * 14, 330}, {574 + i * 14, 470},
                      i % 2 ? cv::Scalar(245, 245, 245) : cv::Scalar(200, 30, 40), cv::FILLED);
    return table;
}

}  // namespace

}  // namespace kestro

int main(int argc, char** argv) {
    using namespace kestro;
    if (argc != 3) {
        std::cerr << "usage: make_camera_clip MARKERS_DIR OUT_FRAMES_DIR\n";
        return 2;
    }
    const std::filesystem::path markers = argv[1];
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    std::string error;
    cv::Mat pages[2];
    const char* names[2] = {"page1.jpg", "page2.jpg"};
    for (int i = 0; i < 2; ++i) {
        auto texture = backends::graphics::LoadImageFile(markers / names[i], &error);
        if (!texture) {
            std::cerr << names[i] << ": " << error << "\n";
            return 1;
        }
        pages[i] = backends::tracking::RgbFromTexture(*texture);
    }
    const cv::Mat table = Table({640, 480});
    // 30 fps: empty table, page 1 held in view, empty, page 2 held in view, empty.
    struct Segment {
        int frames;
        int page;  // -1: none
    };
    const Segment segments[] = {{30, -1}, {75, 0}, {30, -1}, {75, 1}, {30, -1}};
    int frame = 0;
    for (const auto& segment : segments) {
        for (int i = 0; i < segment.frames; ++i, ++frame) {
            cv::Mat view = table.clone();
            if (segment.page >= 0) {
                const float t = static_cast<float>(frame) / 30.0f;
                backends::tracking::ViewParams params;
                params.centre = {0.5f + 0.04f * std::sin(t * 1.7f), 0.5f + 0.03f * std::cos(t * 1.3f)};
                params.heightFraction = 0.62f + 0.04f * std::sin(t * 0.9f);
                params.rotationDegrees = 6.0f * std::sin(t * 1.1f);
                params.tiltDegrees = 12.0f * std::sin(t * 0.7f);
                params.noise = 2.0f;
                view = backends::tracking::RenderView(table, pages[segment.page], params, nullptr,
                                                      static_cast<std::uint32_t>(frame));
            }
            auto texture = backends::tracking::TextureFromRgb(view);
            char name[32];
            std::snprintf(name, sizeof name, "frame%04d.jpg", frame);
            if (!backends::graphics::SaveImageFile(out / name, *texture, &error)) {
                std::cerr << name << ": " << error << "\n";
                return 1;
            }
        }
    }
    std::cout << frame << " frames in " << out.string() << "\n";
    return 0;
}
