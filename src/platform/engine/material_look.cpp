/*
 * Turns a material's shader name and properties into the settings it is drawn with. LookOf starts
 * from the defaults of MaterialLook, lets the shader name change them, and applies the stencil and
 * cull properties last so that they win over the shader's choice. StencilOf reads the stencil
 * property alone.
 */
#include "kestro/platform/engine/material_look.h"

#include <cmath>

namespace kestro::engine {
namespace {

StencilCompare StencilCode(float value) {
    // Codes are stored as floats, so they are rounded: 2.9 becomes 3, Equal. A code outside 0 to 8
    // turns the test off.
    const int code = static_cast<int>(std::lround(value));
    if (code < 0 || code > static_cast<int>(StencilCompare::Always)) return StencilCompare::Disabled;
    return static_cast<StencilCompare>(code);
}

CullMode CullCode(float value, CullMode fallback) {
    switch (static_cast<int>(std::lround(value))) {
        case 0: return CullMode::Off;
        case 1: return CullMode::Front;
        case 2: return CullMode::Back;
        default: return fallback;
    }
}

}  // namespace

MaterialLook LookOf(const Material& material) {
    MaterialLook look;
    const std::string& shader = material.shader;
    look.mainTexture = material.GetTexture("_MainTex");
    if (material.HasProperty("_Color")) look.tint = material.GetColor("_Color");

    if (shader == "Unlit/Transparent" || shader == "Portal/Stone") {
        look.queue = RenderQueue::Transparent;
        look.blend = true;
        look.depthWrite = false;
    } else if (shader == "Portal/Video") {
        look.cull = CullMode::Off;
    } else if (shader == "Portal/Skydome") {
        look.queue = RenderQueue::Dome;
        look.blend = true;
        look.depthWrite = false;
        // Replaces a "_Color" tint read above. Without "_Opacity" the alpha is 0.
        look.tint = {1.0f, 1.0f, 1.0f, material.GetFloat("_Opacity")};
    } else if (shader == "Portal/StencilWriter") {
        look.queue = RenderQueue::StencilMark;
        look.depthWrite = false;
        look.colorWrite = false;
        look.marksStencil = true;
    } else if (shader != "Standard") {
        look.knownShader = false;
    }
    if (material.HasProperty("_StencilComp")) look.stencil = StencilCode(material.GetFloat("_StencilComp"));
    // The shader's own mode is the fallback, so an unknown code leaves "Portal/Video" drawing both
    // faces.
    if (material.HasProperty("_CullMode")) look.cull = CullCode(material.GetFloat("_CullMode"), look.cull);
    return look;
}

StencilCompare StencilOf(const Material* material) {
    if (!material || !material->HasProperty("_StencilComp")) return StencilCompare::Disabled;
    return StencilCode(material->GetFloat("_StencilComp"));
}

}  // namespace kestro::engine
