/*
 * Turns a material's look, or the needs of UI drawing, into OpenGL state. Both entry points set
 * blending, depth, colour writes, stencil test and culling themselves, so a draw doesn't inherit
 * these from the one before. The write masks they leave closed also hold back glClear, so code
 * that clears has to open them first.
 */
#include "kestro/backends/render/gl_state.h"

#include <epoxy/gl.h>

namespace kestro::backends::render {

using engine::StencilCompare;

namespace {

// GL puts the reference value on the left: GL_LESS passes where the reference is less than the
// stored stencil value.
GLenum CompareFunction(StencilCompare compare) {
    switch (compare) {
        case StencilCompare::Never: return GL_NEVER;
        case StencilCompare::Less: return GL_LESS;
        case StencilCompare::Equal: return GL_EQUAL;
        case StencilCompare::LessEqual: return GL_LEQUAL;
        case StencilCompare::Greater: return GL_GREATER;
        case StencilCompare::NotEqual: return GL_NOTEQUAL;
        case StencilCompare::GreaterEqual: return GL_GEQUAL;
        case StencilCompare::Disabled:
        case StencilCompare::Always: break;
    }
    return GL_ALWAYS;
}

void SetBlend(bool on) {
    if (!on) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // Alpha composes as coverage, so an opaque target stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void SetStencilTest(StencilCompare compare) {
    if (compare == StencilCompare::Disabled) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(CompareFunction(compare), engine::kPortalStencilValue, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // A surface that only tests the stencil leaves the marks as they are for later draws.
    glStencilMask(0x00);
}

}  // namespace

void ApplyLook(const engine::MaterialLook& look, bool mirrored) {
    SetBlend(look.blend);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(look.depthWrite ? GL_TRUE : GL_FALSE);
    const GLboolean color = look.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(color, color, color, color);
    // Marking wins over testing: look.stencil isn't consulted for a surface that marks.
    if (look.marksStencil) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, engine::kPortalStencilValue, 0xFF);
        // The value is written only where the depth test passes too, so hidden parts of the
        // surface leave no mark.
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glStencilMask(0xFF);
    } else {
        SetStencilTest(look.stencil);
    }
    // A mirroring transform reverses the winding on screen, so the front face is swapped to keep
    // culling the same side.
    glFrontFace(mirrored ? GL_CCW : GL_CW);
    if (look.cull == engine::CullMode::Off) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(look.cull == engine::CullMode::Front ? GL_FRONT : GL_BACK);
    }
}

void ApplyUiState(StencilCompare stencil, bool depthTest) {
    SetBlend(true);
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // UI can be hidden by the scene's depth but writes none, so its own elements don't hide each
    // other through the depth buffer.
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    SetStencilTest(stencil);
    glDisable(GL_CULL_FACE);
}

}  // namespace kestro::backends::render
