/*
 * Does the slow first-time work of drawing a scene ahead of need, in small steps spread over
 * frames. Each step lists the scene's surfaces afresh, uploads their pictures in chunks, and draws
 * one quad for each combination of state and picture kind not yet in the set of drawn ones. A
 * surface whose picture was uploaded in this step is drawn in a later one. When a pass over the
 * surfaces leaves time, the copy and read-back used by captures are run once too. It calls OpenGL
 * directly, so the context must be current.
 */
#include "kestro/backends/render/draw_preparation.h"

#include <epoxy/gl.h>

#include "kestro/backends/render/draw_resources.h"
#include "kestro/backends/render/gl_state.h"
#include "kestro/backends/render/vertex_stream.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/ui.h"

namespace kestro::backends::render {

using engine::Texture;

namespace {

using Clock = std::chrono::steady_clock;

// Rows uploaded at a time, so that the time budget is kept to within about this much copying.
constexpr std::size_t kUploadChunkBytes = 256 * 1024;
constexpr int kTargetSide = 4;

// n & (n - 1) clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64. Zero would pass
// that test too, hence the check before it.
bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Whether the graphic sits on a world-space canvas: the root canvas above it decides.
bool OnWorldCanvas(const engine::Component& graphic) {
    // The walk goes on to the top and each canvas found replaces the last, so a nested canvas does
    // not decide. Without a canvas the answer is false.
    const engine::Canvas* root = nullptr;
    for (const engine::Transform* t = &graphic.transform(); t; t = t->parent())
        if (const auto* canvas = t->gameObject().FindComponent<engine::Canvas>()) root = canvas;
    return root && root->drawMode == engine::CanvasRenderMode::WorldSpace;
}

}  // namespace

// The driver builds a variant per picture format, per power-of-two side and per wrap mode. Plain
// pictures, RGB or RGBA, are all held as RGBA.
int DrawPreparation::KindOf(const Texture* picture) {
    // 0 is kept for the glyph atlas and 1 for no picture, so packed kinds start at 2. The format
    // sits above three one-bit flags: a clamped BC1 picture of 256 x 100 gives 2 + (16 + 4 + 0 +
    // 1) = 23. A new flag needs the format shifted further, or kinds would collide.
    if (!picture) return 1;
    const int format = picture->blockFormat() == engine::BlockFormat::BC1   ? 2
                       : picture->blockFormat() == engine::BlockFormat::BC3 ? 3
                                                                            : 0;
    return 2 + (format << 3 | PowerOfTwo(picture->width()) << 2 | PowerOfTwo(picture->height()) << 1 |
                (picture->wrapMode == engine::WrapMode::Clamp));
}

// Must describe the state the real painters use: a combination that differs from theirs readies a
// variant that is never drawn. The camera picture comes first and so is readied first.
std::vector<DrawPreparation::Surface> DrawPreparation::SurfacesOf(const engine::Scene& scene,
                                                                  const std::shared_ptr<Texture>& cameraPicture) const {
    std::vector<Surface> surfaces;
    if (cameraPicture) {
        Way way;
        way.blend = false;
        way.clampSampler = true;
        way.picture = KindOf(cameraPicture.get());
        surfaces.push_back({way, cameraPicture});
    }
    for (const engine::MeshRenderer* renderer : scene.FindAllOfType<engine::MeshRenderer>(true)) {
        const auto material = renderer->material();
        if (!material) continue;
        const engine::MaterialLook look = engine::LookOf(*material);
        Way way;
        way.blend = look.blend;
        // Also makes Draw apply the state as a material look and not as UI state.
        way.depthTest = true;
        way.depthWrite = look.depthWrite;
        way.colorWrite = look.colorWrite;
        way.marksStencil = look.marksStencil;
        way.stencil = look.stencil;
        way.picture = KindOf(look.mainTexture.get());
        surfaces.push_back({way, look.mainTexture});
    }
    // Fields not set here keep the defaults of Way: blending and colour writes on, depth writes
    // off.
    auto ui = [](const engine::Graphic& graphic, std::shared_ptr<Texture> picture, bool text) {
        Way way;
        way.depthTest = OnWorldCanvas(graphic);
        way.stencil = engine::StencilOf(graphic.material.get());
        way.picture = text ? 0 : KindOf(picture.get());
        return Surface{way, std::move(picture), text};
    };
    for (const engine::Image* image : scene.FindAllOfType<engine::Image>(true))
        surfaces.push_back(ui(*image, image->sprite, false));
    // A raw image without a texture is left out, while an Image without a sprite is kept as a
    // surface of kind 1.
    for (const engine::RawImage* image : scene.FindAllOfType<engine::RawImage>(true))
        if (image->texture) surfaces.push_back(ui(*image, image->texture, false));
    for (const engine::Text* text : scene.FindAllOfType<engine::Text>(true))
        surfaces.push_back(ui(*text, nullptr, true));
    return surfaces;
}

void DrawPreparation::Step(DrawResources& resources, const engine::Scene& scene,
                           const std::shared_ptr<Texture>& cameraPicture) {
    const auto ends = Clock::now() + budget_;
    bool stepped = false;
    // True until something has been done, however small the budget, so that each frame makes
    // progress.
    auto timeLeft = [&] { return !stepped || Clock::now() < ends; };
    for (const Surface& surface : SurfacesOf(scene, cameraPicture)) {
        if (!timeLeft()) return;
        bool uploading = false;
        while (surface.picture && timeLeft()) {
            // A result of 0 ends the upload loop. The clock is checked between chunks, so one
            // large picture can spread over many frames.
            if (resources.textures.UploadAhead(surface.picture, kUploadChunkBytes) == 0) break;
            stepped = uploading = true;
        }
        // A way is drawn with a picture that is all on the GPU: drawing it never uploads here.
        if (uploading || drawn_.count(surface.way) || !timeLeft()) continue;
        // Not recorded as drawn, so the text is tried again once the font texture exists.
        if (surface.text && !resources.fontTexture) continue;
        Draw(resources, surface);
        drawn_.insert(surface.way);
        stepped = true;
    }
    // Reached only when the loop above was not cut short. StepCapturePath returns false when it is
    // finished, hence the negation.
    if (!captureReady_ && timeLeft()) captureReady_ = !StepCapturePath();
}

// The first call starts the copy and the read, and later calls ask whether the pixels have
// arrived, so that no frame has to wait for the GPU. If a target cannot be prepared, it reports
// being finished and is not tried again.
bool DrawPreparation::StepCapturePath() {
    if (!captureStarted_) {
        captureStarted_ = true;
        if (!target_.Prepare(kTargetSide, kTargetSide) || !copy_.Prepare(kTargetSide, kTargetSide)) return false;
        copy_.CopyColorFrom(target_);
        copy_.StartRead();
        return true;
    }
    // Still busy only while a read is under way and has not delivered its pixels.
    return copy_.reading() && !copy_.FinishRead(copied_);
}

// Draws one quad over the whole tiny target with the surface's state. Of the state set here, only
// the sampler and the colour mask are put back at the end.
void DrawPreparation::Draw(DrawResources& resources, const Surface& surface) {
    if (!target_.Prepare(kTargetSide, kTargetSide)) return;
    target_.Bind();
    const Way& way = surface.way;
    if (way.depthTest) {
        engine::MaterialLook look;
        look.blend = way.blend;
        look.depthWrite = way.depthWrite;
        look.colorWrite = way.colorWrite;
        look.marksStencil = way.marksStencil;
        look.stencil = way.stencil;
        ApplyLook(look, false);
    } else {
        ApplyUiState(way.stencil, false);
        // ApplyUiState is not told about blending, so an opaque way such as the camera picture
        // turns it off afterwards.
        if (!way.blend) glDisable(GL_BLEND);
    }
    UnlitProgram& program = resources.program;
    program.Use();
    program.SetTransform(glm::mat4(1.0f));
    program.SetTint(glm::vec4(1.0f));
    program.SetCoverageOnly(surface.text);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D,
                  surface.text ? resources.fontTexture.id() : resources.textures.For(surface.picture).id);
    // A sampler bound to the unit overrides the texture's own wrap and filter settings, so it must
    // be unbound after the draw or it would affect later textures on unit 0.
    if (way.clampSampler) glBindSampler(0, resources.clampSampler.id());
    std::vector<float> vertices;
    // With the identity transform set above, these are clip-space corners, so the quad covers the
    // target at any size.
    const float corners[4][3] = {{-1.0f, -1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}};
    AppendQuad(vertices, corners, 0.0f, 0.0f, 1.0f, 1.0f);
    resources.stream.DrawTriangles(vertices);
    if (way.clampSampler) glBindSampler(0, 0);
    // A look without colour writes can leave the mask closed, and the mask also holds back later
    // clears.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace kestro::backends::render
