/*
 * Copies the AR camera picture into the draw target of each camera to be rendered, or fills the
 * target with opaque black when there is no usable picture. Render picks the picture, prunes and
 * consults the filled_ list to skip targets that already hold it, and only then sizes and fills
 * the rest. The fill helpers write through the target's buffer and rely on Render having sized it
 * first.
 */
#include "kestro/backends/desktop/camera_picture_renderer.h"

#include <algorithm>
#include <cmath>

#include "kestro/platform/ar/plane_detection.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/scene.h"

namespace kestro::backends::desktop {

using engine::RenderTexture;
using engine::Texture;

namespace {

constexpr std::uint8_t kOpaque = 255;

// Also gives a whole buffer's size when asked for the row just past the end: x 0, y 2 in a picture
// 3 wide with 4 channels gives (2 * 3 + 0) * 4 = 24 bytes.
std::size_t PixelOffset(int x, int y, int width, int channels) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
           static_cast<std::size_t>(channels);
}

// The copy loop reads through raw pointers without bounds checks, so a picture whose buffer does
// not match its stated size is turned away here.
bool IsUsablePicture(const Texture* picture) {
    return picture && picture->width() > 0 && picture->height() > 0 &&
           picture->pixels().size() == PixelOffset(0, picture->height(), picture->width(), picture->channels());
}

// Source coordinate of a target pixel's centre when the picture is scaled by `scale` and centred.
int SourceIndex(int target, int targetSize, int sourceSize, float scale) {
    // With 4 target pixels, 2 source pixels and scale 2, target 0 gives (0.5 - 2) / 2 + 1 = 0.25,
    // so source 0; target 3 gives 1.75, so source 1.
    const float s = (static_cast<float>(target) + 0.5f - static_cast<float>(targetSize) * 0.5f) / scale +
                    static_cast<float>(sourceSize) * 0.5f;
    return std::clamp(static_cast<int>(std::floor(s)), 0, sourceSize - 1);
}

// Scales the picture to cover the whole target, cropping the overflow evenly on both sides,
// and samples the nearest source pixel. The camera feed is opaque.
void FillFromPicture(RenderTexture& target, const Texture& picture) {
    const int tw = target.width();
    const int th = target.height();
    const int pw = picture.width();
    const int ph = picture.height();
    // The larger ratio leaves no uncovered edge. A 100x100 picture on a 100x200 target gets max(1,
    // 2) = 2, and target column 0 then samples source column 25, a quarter of the width being
    // cropped on each side.
    const float scale = std::max(static_cast<float>(tw) / static_cast<float>(pw),
                                 static_cast<float>(th) / static_cast<float>(ph));
    const std::uint8_t* source = picture.pixels().data();
    std::uint8_t* out = target.pixels().data();
    // Every row samples the same columns: work them out once.
    std::vector<std::size_t> columns(static_cast<std::size_t>(tw));
    for (int x = 0; x < tw; ++x)
        columns[static_cast<std::size_t>(x)] = PixelOffset(SourceIndex(x, tw, pw, scale), 0, pw, picture.channels());
    for (int y = 0; y < th; ++y) {
        const std::uint8_t* row = source + PixelOffset(0, SourceIndex(y, th, ph, scale), pw, picture.channels());
        for (const std::size_t column : columns) {
            const std::uint8_t* from = row + column;
            out[0] = from[0];
            out[1] = from[1];
            out[2] = from[2];
            out[3] = kOpaque;
            out += 4;
        }
    }
}

void FillBlack(RenderTexture& target) {
    auto& out = target.pixels();
    for (std::size_t i = 0; i < out.size(); i += 4) {
        out[i] = out[i + 1] = out[i + 2] = 0;
        out[i + 3] = kOpaque;
    }
}

}  // namespace

void CameraPictureRenderer::Render(engine::Engine& engine) {
    engine::Scene* scene = engine.activeScene();
    if (!scene) return;
    const platform::ARWorld* ar = engine.services().ar;
    std::shared_ptr<Texture> source = ar ? ar->cameraPicture : nullptr;
    const Texture* picture = IsUsablePicture(source.get()) ? source.get() : nullptr;
    // An unusable picture counts as none from here on, so it is not remembered as something a
    // target has received.
    if (!picture) source.reset();
    std::erase_if(filled_, [](const Filled& f) { return f.target.expired(); });
    for (engine::Camera* camera : engine::CamerasToRender(*scene)) {
        if (!camera->drawTarget) continue;
        auto known = std::find_if(filled_.begin(), filled_.end(),
                                  [&](const Filled& f) { return f.target.lock() == camera->drawTarget; });
        // Compares the texture object, not its pixels. With no picture the test fails, so such a
        // target is blackened again on each call.
        if (known != filled_.end() && known->picture.lock() == source && source) continue;
        if (known == filled_.end()) filled_.push_back({camera->drawTarget, source});
        else known->picture = source;
        RenderTexture& target = *camera->drawTarget;
        // Must come before the fills: four bytes per pixel is what they step by, and
        // FillFromPicture writes as far as the target's width and height say.
        target.pixels().resize(PixelOffset(0, target.height(), target.width(), 4));
        if (picture) FillFromPicture(target, *picture);
        else FillBlack(target);
    }
}

}  // namespace kestro::backends::desktop
