/*
 * Draws one laid-out canvas with the unlit program, element by element in list order, so later
 * elements land on top. PaintCanvas sets the program and transform once, then for each element
 * sets its state and tint and sends its corners as triangles. Pictures find their texture through
 * PictureOf; text goes through PaintText, which draws glyphs from a shared atlas texture. The GL
 * context must be current.
 */
#include "platform/render/ui_painter.h"

#include <vector>

#include <epoxy/gl.h>

#include "platform/render/gl_state.h"

namespace engine {
namespace {

// The first match wins: a video playing on the element's own object, then for a render texture
// what was drawn into it, then a video aimed at it, then its ordinary texture. The plain texture
// is used only when no render texture is set.
GlTextureRef PictureOf(DrawResources& resources, const UiElement& element) {
    if (element.object)
        if (auto video = resources.videos.ForObject(*element.object)) return *video;
    if (element.renderTexture) {
        if (auto drawn = resources.drawnTargets.find(element.renderTexture.get()); drawn != resources.drawnTargets.end())
            return {drawn->second, false};
        if (auto video = resources.videos.ForTarget(element.renderTexture.get())) return *video;
        return resources.textures.For(element.renderTexture);
    }
    return resources.textures.For(element.texture);
}

// Transforms all four corners rather than just min and max, in the order AppendQuad receives them.
// The third component of 1 makes the matrix's translation count.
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
    // Uploads when the atlas changed or when no texture exists yet, so the first call goes through
    // either way.
    if (!resources.font.TakeChanged() && resources.fontTexture) return;
    if (!resources.fontTexture) resources.fontTexture = GlObject::Make(GlKind::Texture);
    glBindTexture(GL_TEXTURE_2D, resources.fontTexture.id());
    // Rows are one byte per pixel with no padding, while GL assumes rows aligned to 4 bytes by
    // default.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, FontAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 resources.font.pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void PaintText(DrawResources& resources, const UiElement& element, std::vector<float>& vertices) {
    if (!resources.font.loaded()) return;
    const auto glyphs = resources.font.Layout(element.text, element.fontSize, element.min, element.max);
    // Must follow Layout, so that any glyphs it adds to the atlas are in the texture before the
    // quads are drawn.
    UploadAtlas(resources);
    for (const GlyphQuad& glyph : glyphs) {
        float corners[4][3];
        Corners(element.toCanvas, glyph.min, glyph.max, corners);
        // Atlas rows run top to bottom, as GL stores uploaded rows: the glyph's top is its uvMin.y.
        AppendQuad(vertices, corners, glyph.uvMin.x, glyph.uvMax.y, glyph.uvMax.x, glyph.uvMin.y);
    }
    glBindTexture(GL_TEXTURE_2D, resources.fontTexture.id());
    resources.program.SetFlipV(false);
    resources.program.SetCoverageOnly(true);
    resources.stream.DrawTriangles(vertices);
}

}  // namespace

void PaintCanvas(DrawResources& resources, const UiCanvasLayout& canvas, const glm::mat4& clipFromCanvas) {
    UnlitProgram& program = resources.program;
    program.Use();
    program.SetTransform(clipFromCanvas);
    glActiveTexture(GL_TEXTURE0);
    std::vector<float> vertices;
    for (const UiElement& element : canvas.elements) {
        ApplyUiState(element.stencil, canvas.worldSpace);
        program.SetTint(element.color);
        vertices.clear();
        if (element.kind == UiElement::Kind::Text) {
            PaintText(resources, element, vertices);
            continue;
        }
        const GlTextureRef picture = PictureOf(resources, element);
        float corners[4][3];
        Corners(element.toCanvas, element.min, element.max, corners);
        AppendQuad(vertices, corners, element.uvMin.x, element.uvMin.y, element.uvMax.x, element.uvMax.y);
        glBindTexture(GL_TEXTURE_2D, picture.id);
        // Set for every picture because PaintText leaves its own values in the program.
        program.SetFlipV(picture.topDown);
        program.SetCoverageOnly(false);
        resources.stream.DrawTriangles(vertices);
    }
}

}  // namespace engine
