#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "kestro/platform/engine/material.h"

namespace kestro::engine {

// Stencil comparisons by the engine's numeric codes, as materials store them in "_StencilComp".
enum class StencilCompare { Disabled = 0, Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
// Face culling by the engine's numeric codes, as materials store them in "_CullMode".
enum class CullMode { Off = 0, Front = 1, Back = 2 };

// The value the door plane marks in the stencil buffer; masked surfaces compare against it.
constexpr int kPortalStencilValue = 1;

// Draw order buckets: stencil writers first, then opaque surfaces, the dome, transparent ones.
enum class RenderQueue { StencilMark = 1000, Opaque = 2000, Dome = 2500, Transparent = 3000 };

// How one material is drawn. Shaders understood by name:
//   "Standard"              opaque: "_MainTex" times "_Color" (white when unset)
//   "Unlit/Transparent"     the same, alpha-blended
//   "Portal/Stone"          alpha-blended "_MainTex" times "_Color": the stone frame fades with its alpha
//   "Portal/Video"          opaque, both faces: for the fire surface's video
//   "Portal/Skydome"        alpha-blended "_MainTex" with alpha "_Opacity"; no depth writes
//   "Portal/StencilWriter"  no colour, no depth: marks kPortalStencilValue where it covers
// Every shader honours "_StencilComp" (a test against kPortalStencilValue) and "_CullMode" when
// the material has them; without "_CullMode", back faces are culled (both faces drawn for video).
// While a video player on the renderer's object shows a picture, it replaces "_MainTex".
struct MaterialLook {
    bool knownShader = true;
    RenderQueue queue = RenderQueue::Opaque;
    bool blend = false;
    bool depthWrite = true;
    bool colorWrite = true;
    bool marksStencil = false;
    StencilCompare stencil = StencilCompare::Disabled;
    CullMode cull = CullMode::Back;
    glm::vec4 tint{1.0f};
    std::shared_ptr<Texture> mainTexture;
};

MaterialLook LookOf(const Material& material);
// "_StencilComp" of a UI element's material; Disabled without one.
StencilCompare StencilOf(const Material* material);

}  // namespace kestro::engine
