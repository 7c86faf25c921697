#pragma once

#include <chrono>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "kestro/backends/render/gl_render_target.h"
#include "kestro/platform/engine/material_look.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::engine {
class Scene;
}  // namespace kestro::engine

namespace kestro::backends::render {

struct DrawResources;

// Readies what the loaded scene holds before it is first drawn, hidden parts included: the
// pictures of its meshes and UI are uploaded a few rows at a time, and every way its surfaces are drawn (blending,
// depth, stencil, and the kind of picture sampled) is drawn once into a tiny target of the screen's formats, so the
// driver builds its shader variant for it then, not in the frame that first shows the surface. Each frame spends about
// a budget on it, at least one step, after the frame's own drawing. A capture's own steps, the copy of one target into
// another and the read of its pixels through a pixel buffer, are taken once the same way.
class DrawPreparation {
public:
    explicit DrawPreparation(std::chrono::microseconds budget) : budget_(budget) {}
    void Step(DrawResources& resources, const engine::Scene& scene,
              const std::shared_ptr<engine::Texture>& cameraPicture);

private:
    // What a shader variant depends on: the drawing state and the kind of picture sampled.
    struct Way {
        bool blend = true;
        bool depthTest = false;
        bool depthWrite = false;
        bool colorWrite = true;
        bool marksStencil = false;
        engine::StencilCompare stencil = engine::StencilCompare::Disabled;
        bool clampSampler = false;
        int picture = 0;  // the picture's kind (see KindOf), or 0 for the glyph atlas
        auto tied() const {
            return std::tie(blend, depthTest, depthWrite, colorWrite, marksStencil, stencil, clampSampler, picture);
        }
        bool operator<(const Way& other) const { return tied() < other.tied(); }
    };
    struct Surface {
        Way way;
        std::shared_ptr<engine::Texture> picture;  // null: white, or the glyph atlas for text
        bool text = false;
    };

    static int KindOf(const engine::Texture* picture);
    std::vector<Surface> SurfacesOf(const engine::Scene& scene,
                                    const std::shared_ptr<engine::Texture>& cameraPicture) const;
    void Draw(DrawResources& resources, const Surface& surface);
    // Copies the tiny target into a second one and reads that back, over two frames; false
    // once done.
    bool StepCapturePath();

    const std::chrono::microseconds budget_;
    GlRenderTarget target_;
    std::set<Way> drawn_;
    GlRenderTarget copy_;
    std::vector<std::uint8_t> copied_;
    bool captureStarted_ = false;
    bool captureReady_ = false;
};

}  // namespace kestro::backends::render
