/*
 * Checks which UI element is the last to hide everything drawn before it on a screen of 100 by
 * 200. Canvases are built by hand and passed to LastCover with a callback that says whether an
 * element's picture is opaque. The answer gives a canvas and an element by index. Canvases and
 * their elements are listed in drawing order, so later ones lie on top.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "kestro/backends/render/ui_occlusion.h"

namespace kestro::test {
namespace {

using namespace engine;
using backends::render::LastCover;

constexpr glm::vec2 kScreen{100.0f, 200.0f};

// Sets only the corners and the alpha. The tests rely on the defaults of the other fields to give
// an unmasked picture that is not moved or scaled.
UiElement Picture(glm::vec2 min, glm::vec2 max, float alpha = 1.0f) {
    UiElement element;
    element.min = min;
    element.max = max;
    element.color.a = alpha;
    return element;
}

UiElement FullScreen() { return Picture({0.0f, 0.0f}, kScreen); }

UiCanvasLayout Overlay(std::vector<UiElement> elements) {
    UiCanvasLayout canvas;
    canvas.elements = std::move(elements);
    return canvas;
}

// Which element hides all drawn before it, for stacks whose topmost candidate is or is not one.
TEST(UiOcclusionTest, OnlyAnOpaquePictureOverEveryPixelCentreHidesWhatLiesUnder) {
    // Takes the element by value, so the change applies to a copy and a table row can be written
    // as one expression.
    auto with = [](UiElement element, auto change) {
        change(element);
        return element;
    };
    const UiElement scaledUp = with(Picture({0.0f, 0.0f}, {50.0f, 100.0f}), [](UiElement& e) {
        // Doubles both axes, which takes the corner (50, 100) to (100, 200), exactly the size of
        // the screen.
        e.toCanvas = glm::mat3(2.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    });
    struct Case {
        const char* name;
        UiElement top;
        bool opaquePicture;
        bool covers;
    };
    // Pixel centres lie at halves, from 0.5 to 99.5 across and to 199.5 down. A picture from 0.2
    // to 99.8 therefore still reaches all of them, while one that ends at 99.0 misses the last
    // column.
    const Case cases[] = {
        {"opaque, whole screen", FullScreen(), true, true},
        {"larger than the screen", Picture({-30.0f, -10.0f}, {130.0f, 260.0f}), true, true},
        {"reaching the outermost pixel centres", Picture({0.2f, 0.2f}, {99.8f, 199.8f}), true, true},
        {"scaled up by the elements above it", scaledUp, true, true},
        {"short of a column of pixel centres", Picture({0.0f, 0.0f}, {99.0f, 200.0f}), true, false},
        {"faded by a canvas group", with(FullScreen(), [](UiElement& e) { e.color.a = 0.999f; }), true, false},
        {"a picture with a transparent pixel", FullScreen(), false, false},
        {"masked by the stencil", with(FullScreen(), [](UiElement& e) { e.stencil = StencilCompare::Equal; }), true,
         false},
        {"a text", with(FullScreen(), [](UiElement& e) { e.kind = UiElement::Kind::Text; }), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UiElement under = FullScreen();
        const UiElement button = Picture({10.0f, 10.0f}, {30.0f, 20.0f});
        // In the second canvas the candidate is element 1, between a full-screen picture and a
        // button too small to cover. The first canvas could cover as well, but the later one must
        // win.
        const std::vector<UiCanvasLayout> canvases = {Overlay({under, under}), Overlay({under, c.top, button})};
        // The callback recognises the candidate by its address, so it works only while LastCover
        // passes on the elements of `canvases` themselves and not copies.
        const auto cover = LastCover(
            canvases, kScreen, [&](const UiElement& e) { return &e != &canvases[1].elements[1] || c.opaquePicture; });
        ASSERT_TRUE(cover);
        EXPECT_EQ(cover->canvas, 1u);
        // Else the full-screen picture under it is the last that covers.
        EXPECT_EQ(cover->element, c.covers ? 1u : 0u);
    }
}

TEST(UiOcclusionTest, WorldSpaceCanvasesAndTransparentPicturesHideNothing) {
    UiCanvasLayout world = Overlay({FullScreen()});
    world.worldSpace = true;
    // The world-space canvas comes last, so it would be the answer if it were treated like an
    // overlay.
    const std::vector<UiCanvasLayout> canvases = {Overlay({FullScreen()}), world};
    EXPECT_FALSE(LastCover(canvases, kScreen, [](const UiElement&) { return false; }));
    const auto cover = LastCover(canvases, kScreen, [](const UiElement&) { return true; });
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->canvas, 0u);
    EXPECT_EQ(cover->element, 0u);
}

}  // namespace
}  // namespace kestro::test
