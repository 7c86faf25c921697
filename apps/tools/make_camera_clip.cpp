// Writes the frames of the sample camera clip: program pages coming into view of a hand-held
// camera over a cluttered table and leaving again. ffmpeg turns the frames into the clip.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <opencv2/imgproc.hpp>

#include "platform/graphics/image_codec.h"
#include "platform/tracking/synthetic_views.h"

int main(int argc, char** argv) {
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
        auto texture = engine::LoadImageFile(markers / names[i], &error);
        if (!texture) {
            std::cerr << names[i] << ": " << error << "\n";
            return 1;
        }
        pages[i] = engine::RgbFromTexture(*texture);
    }
    const cv::Mat table = engine::MakeClutter(7, {640, 480});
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
                engine::ViewParams params;
                params.centre = {0.5f + 0.04f * std::sin(t * 1.7f), 0.5f + 0.03f * std::cos(t * 1.3f)};
                params.heightFraction = 0.62f + 0.04f * std::sin(t * 0.9f);
                params.rotationDegrees = 6.0f * std::sin(t * 1.1f);
                params.tiltDegrees = 12.0f * std::sin(t * 0.7f);
                params.noise = 2.0f;
                view = engine::RenderView(table, pages[segment.page], params, nullptr, static_cast<std::uint32_t>(frame));
            }
            auto texture = engine::TextureFromRgb(view);
            char name[32];
            std::snprintf(name, sizeof name, "frame%04d.jpg", frame);
            if (!engine::SaveImageFile(out / name, *texture, &error)) {
                std::cerr << name << ": " << error << "\n";
                return 1;
            }
        }
    }
    std::cout << frame << " frames in " << out.string() << "\n";
    return 0;
}
