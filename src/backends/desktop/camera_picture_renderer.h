#pragma once

#include <memory>
#include <vector>

#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::backends::desktop {

// Fills each camera target with the AR camera picture (scaled to fit); draws nothing else.
class CameraPictureRenderer : public engine::FrameRenderer {
public:
    void Render(engine::Engine& engine) override;

private:
    // What each target last received; an unchanged picture is not copied again.
    struct Filled {
        std::weak_ptr<engine::RenderTexture> target;
        std::weak_ptr<engine::Texture> picture;
    };
    std::vector<Filled> filled_;
};

}  // namespace kestro::backends::desktop
