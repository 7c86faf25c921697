/*
 * Turns the elements of a laid-out canvas into textured quads and draws them one element at a time
 * through the shared program and vertex stream. PaintCanvas sends texts to PaintText and gives
 * everything else the texture PictureOf finds. Both paths write into one vertex list and set
 * uniforms on the same program, so each draw sets the tint, flip and coverage it depends on.
 * DrawsOpaque answers from the same picture sources without drawing.
 */
#include "kestro/backends/render/ui_painter.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <epoxy/gl.h>

#include "kestro/backends/render/gl_state.h"

namespace kestro::backends::render {

using engine::UiElement;

namespace {

// A 40-unit text gets an outline 2.4 units wide. A 10-unit text would get 0.6, which PaintText
// raises to 1.
constexpr float kOutlineShare = 0.06f;  // of the line height

// The picture of an element; none for a raw image that has nothing to show yet.
std::optional<GlTextureRef> PictureOf(DrawResources& resources, const UiElement& element) {
    // A video on the element's own object wins over the texture and target set on the element.
    if (element.object)
        if (auto video = resources.videos.ForObject(*element.object)) return *video;
    if (element.needsPicture && !element.texture && !element.renderTexture) return std::nullopt;
    if (element.renderTexture) {
        // A target drawn into by GL is used directly. Its rows run bottom to top, hence no flip.
        // Only when there is neither such a drawing nor a video for the target does the target go
        // through the texture cache.
        if (auto drawn = resources.drawnTargets.find(element.renderTexture.get());
            drawn != resources.drawnTargets.end())
            return GlTextureRef{drawn->second, false};
        if (auto video = resources.videos.ForTarget(element.renderTexture.get())) return *video;
        return resources.textures.For(element.renderTexture);
    }
    return resources.textures.For(element.texture);
}

// The order, min corner first and then up, across and down, is the one AppendQuad pairs with its
// texture coordinates. The 1 appended to each point lets the matrix translate it.
void Corners(const glm::mat3& toCanvas, glm::vec2 min, glm::vec2 max, float (&out)[4][3]) {
    const glm::vec2 points[4] = {{min.x, min.y}, {min.x, max.y}, {max.x, max.y}, {max.x, min.y}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 p = toCanvas * glm::vec3(points[i], 1.0f);
        out[i][0] = p.x;
        out[i][1] = p.y;
        out[i][2] = 0.0f;
    }
}

void UploadAtlas(DrawResources& resources) {
    // The upload is skipped only when the atlas is unchanged and a texture already exists, so the
    // first call uploads in either case.
    if (!resources.font.TakeChanged() && resources.fontTexture) return;
    if (!resources.fontTexture) resources.fontTexture = GlObject::Make(GlKind::Texture);
    glBindTexture(GL_TEXTURE_2D, resources.fontTexture.id());
    // One byte per pixel with no padding at row ends, while GL assumes rows aligned to 4 bytes
    // unless told otherwise.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, FontAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 resources.font.pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void AppendGlyphs(const UiElement& element, const std::vector<GlyphQuad>& glyphs, glm::vec2 offset,
                  std::vector<float>& vertices) {
    for (const GlyphQuad& glyph : glyphs) {
        // Colour glyphs have their own textures and cannot share the atlas draw;
        // PaintPictureGlyphs draws them afterwards.
        if (glyph.picture) continue;
        float corners[4][3];
        Corners(element.toCanvas, glyph.min + offset, glyph.max + offset, corners);
        // Atlas rows run top to bottom, as GL stores uploaded rows: the glyph's top is its uvMin.y.
        AppendQuad(vertices, corners, glyph.uvMin.x, glyph.uvMax.y, glyph.uvMax.x, glyph.uvMin.y);
    }
}

// Colour glyphs keep their own colours; only the text's alpha reaches them.
void PaintPictureGlyphs(DrawResources& resources, const UiElement& element, const std::vector<GlyphQuad>& glyphs,
                        std::vector<float>& vertices) {
    resources.program.SetCoverageOnly(false);
    resources.program.SetTint({1.0f, 1.0f, 1.0f, element.color.a});
    for (const GlyphQuad& glyph : glyphs) {
        if (!glyph.picture) continue;
        const GlTextureRef picture = resources.textures.For(glyph.picture);
        // Each glyph may have a different texture, so each is a draw of its own from a freshly
        // cleared list.
        vertices.clear();
        float corners[4][3];
        Corners(element.toCanvas, glyph.min, glyph.max, corners);
        AppendQuad(vertices, corners, 0.0f, 0.0f, 1.0f, 1.0f);
        glBindTexture(GL_TEXTURE_2D, picture.id);
        resources.program.SetFlipV(picture.topDown);
        resources.stream.DrawTriangles(vertices);
    }
}

// The outline is the glyphs drawn a little way off in eight directions, under the text.
void PaintText(DrawResources& resources, const UiElement& element, std::vector<float>& vertices) {
    if (!resources.font.loaded()) return;
    // Layout runs before the upload, so any change it makes to the atlas reaches the texture in
    // time for this draw.
    const auto glyphs = resources.font.Layout(element.text, element.fontSize, element.min, element.max);
    UploadAtlas(resources);
    glBindTexture(GL_TEXTURE_2D, resources.fontTexture.id());
    resources.program.SetFlipV(false);
    resources.program.SetCoverageOnly(true);
    if (element.outlineColor.a > 0.0f) {
        const float width = std::max(1.0f, static_cast<float>(element.fontSize) * kOutlineShare);
        // The offset is added before the element's transform, so the outline turns and scales with
        // the text. Diagonal copies lie about 1.41 widths away.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx || dy) AppendGlyphs(element, glyphs, glm::vec2(dx, dy) * width, vertices);
        resources.program.SetTint(element.outlineColor);
        resources.stream.DrawTriangles(vertices);
        // The list still holds the outline's quads, and the tint is the outline's. Both are put
        // back before the text itself is drawn on top.
        vertices.clear();
        resources.program.SetTint(element.color);
    }
    AppendGlyphs(element, glyphs, glm::vec2(0.0f), vertices);
    resources.stream.DrawTriangles(vertices);
    // Last, because it binds other textures and turns coverage off, which would spoil a later
    // atlas draw.
    PaintPictureGlyphs(resources, element, glyphs, vertices);
}

}  // namespace

bool DrawsOpaque(DrawResources& resources, const UiElement& element) {
    // Asks the same sources in the same order as PictureOf, so the answer concerns the picture
    // that would really be drawn. An element without a texture that does not need one counts as
    // opaque.
    if (element.object && resources.videos.ForObject(*element.object)) return false;
    if (element.renderTexture || (element.needsPicture && !element.texture)) return false;
    return !element.texture || resources.textures.IsOpaque(element.texture);
}

void PaintCanvas(DrawResources& resources, const engine::UiCanvasLayout& canvas, const glm::mat4& clipFromCanvas,
                 std::size_t firstElement) {
    UnlitProgram& program = resources.program;
    program.Use();
    program.SetTransform(clipFromCanvas);
    glActiveTexture(GL_TEXTURE0);
    std::vector<float> vertices;
    for (std::size_t i = firstElement; i < canvas.elements.size(); ++i) {
        const UiElement& element = canvas.elements[i];
        // A text with transparent letters may still have a visible outline, so both alphas must be
        // zero to skip an element.
        if (element.color.a <= 0.0f && element.outlineColor.a <= 0.0f) continue;
        ApplyUiState(element.stencil, canvas.worldSpace);
        // PaintText relies on this tint when it draws a text without an outline.
        program.SetTint(element.color);
        vertices.clear();
        if (element.kind == UiElement::Kind::Text) {
            PaintText(resources, element, vertices);
            continue;
        }
        const auto picture = PictureOf(resources, element);
        if (!picture) continue;
        float corners[4][3];
        Corners(element.toCanvas, element.min, element.max, corners);
        AppendQuad(vertices, corners, element.uvMin.x, element.uvMin.y, element.uvMax.x, element.uvMax.y);
        glBindTexture(GL_TEXTURE_2D, picture->id);
        program.SetFlipV(picture->topDown);
        // An earlier text may have left coverage on, which would show the picture's red channel as
        // alpha.
        program.SetCoverageOnly(false);
        resources.stream.DrawTriangles(vertices);
    }
}

}  // namespace kestro::backends::render
