/*
 * Draws small scenes with the OpenGL renderer into an offscreen context and compares the frames
 * with golden images computed from the same geometry. The fixture plugs the renderer into a test
 * world; helpers build the AR camera, the dome, the door that writes the stencil, and canvases,
 * and Screen ticks once and hands back the frame. ExpectMatches asks a function for the colour at
 * each pixel centre and passes over pixels near edges, where drivers may differ. Pictures rendered
 * into a draw target become readable one frame after the drawing, so tests of those tick once
 * more. Where no offscreen context can be had, the tests are skipped.
 */
#include <gtest/gtest.h>

#include <epoxy/egl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/render/gl_context.h"
#include "kestro/backends/render/gl_frame_renderer.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/mesh.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/stencil_mask.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/engine/ui_pointer.h"
#include "kestro/platform/media/video_player.h"
#include "support/test_world.h"

#include "colour_clip.h"

namespace kestro::test {

namespace {

using namespace engine;
using backends::render::GlContext;
using backends::render::GlFrameRenderer;
using backends::render::GlRendererOptions;
using platform::VideoPlayer;

// Even in both directions, so the screen's centre lines fall between pixels. The regions expected
// in the layout and text tests are written out for exactly 48 x 64 and have to change along with
// it.
constexpr int kWidth = 48;
constexpr int kHeight = 64;

// Equality is exact, without the tolerance of ExpectMatches; the touch test relies on it to tell
// dome and panel pixels apart.
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Any two of these differ by far more than the comparison's tolerance in at least one channel, so
// one surface cannot pass for another.
constexpr Rgb kPicture{40, 90, 200};  // the AR camera picture
constexpr Rgb kDome{220, 60, 40};     // the dome's picture
constexpr Rgb kPanel{250, 240, 20};   // a hotspot panel
constexpr Rgb kBlack{0, 0, 0};

Rgb Mix(Rgb from, Rgb to, float t) {
    // Rounds to the nearest value, halves away from zero. A quarter of the way from kPicture to
    // kDome gives 40 + 45 = 85, 90 - 7.5 = 82.5 rounded to 83, and 200 - 40 = 160. A driver may
    // round the other way, which the comparison's tolerance absorbs.
    auto lerp = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return {lerp(from.r, to.r), lerp(from.g, to.g), lerp(from.b, to.b)};
}

void Paint(Texture& texture, int x0, int y0, int x1, int y1, Rgb c) {
    // Covers x0 up to but not including x1, and likewise for y, with row 0 at the top, so
    // neighbouring rectangles can share a border value without overlapping. It steps four bytes
    // per pixel and therefore needs an RGBA texture.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            auto* p = &texture.pixels()[(static_cast<std::size_t>(y) * texture.width() + x) * 4];
            p[0] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.b);
            p[3] = 255;
        }
}

std::shared_ptr<Texture> Solid(Rgb c, int width = 4, int height = 4) {
    auto texture = std::make_shared<Texture>(width, height);
    Paint(*texture, 0, 0, width, height, c);
    return texture;
}

// Four colours, rows top to bottom: top-left, top-right, bottom-left, bottom-right.
std::shared_ptr<Texture> Quadrants(int width, int height, Rgb tl, Rgb tr, Rgb bl, Rgb br) {
    auto texture = std::make_shared<Texture>(width, height);
    Paint(*texture, 0, 0, width / 2, height / 2, tl);
    Paint(*texture, width / 2, 0, width, height / 2, tr);
    Paint(*texture, 0, height / 2, width / 2, height, bl);
    Paint(*texture, width / 2, height / 2, width, height, br);
    return texture;
}

struct Rect {
    glm::vec2 min, max;
    bool Contains(glm::vec2 p) const { return p.x > min.x && p.x < max.x && p.y > min.y && p.y < max.y; }
    // Within `band` pixels of an edge: rasterisation may go either way there.
    bool NearEdge(glm::vec2 p, float band) const {
        // Each test is limited to the stretch of the edge itself, so pixels on its extension
        // elsewhere on the screen are still compared. With a left edge at x = 4 and a band of 1,
        // the centres 3.5 and 4.5 are near it, while 2.5 and 5.5 are not.
        const bool nearX = std::abs(p.x - min.x) < band || std::abs(p.x - max.x) < band;
        const bool nearY = std::abs(p.y - min.y) < band || std::abs(p.y - max.y) < band;
        const bool inX = p.x > min.x - band && p.x < max.x + band;
        const bool inY = p.y > min.y - band && p.y < max.y + band;
        return (nearX && inY) || (nearY && inX);
    }
};

// The screen rectangle covered by a world-space quad seen head-on.
Rect Projected(const Camera& camera, const Transform& quad, glm::vec2 size) {
    // Starts inside out, so that the first corner sets both limits. The result is the box around
    // the four projected corners, which equals the quad's outline only while the quad faces the
    // camera squarely. The size is in the quad's local units; its transform adds any scale.
    Rect r{glm::vec2(1e9f), glm::vec2(-1e9f)};
    for (const glm::vec2 corner :
         {glm::vec2(-0.5f, -0.5f), glm::vec2(-0.5f, 0.5f), glm::vec2(0.5f, 0.5f), glm::vec2(0.5f, -0.5f)}) {
        const glm::vec3 s = camera.ScreenPointOf(quad.ToWorldPoint(glm::vec3(corner * size, 0.0f)));
        r.min = glm::min(r.min, glm::vec2(s));
        r.max = glm::max(r.max, glm::vec2(s));
    }
    return r;
}

// The expected colour at a pixel centre (screen coordinates, y up), or none where it may vary.
using Golden = std::function<std::optional<Rgb>(glm::vec2)>;

// Compares a picture (RGBA rows top to bottom) with the golden image, channel by channel.
void ExpectMatches(const std::vector<std::uint8_t>& pixels, int width, int height, const Golden& golden,
                   int tolerance = 3) {
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height * 4));
    int wrong = 0;
    std::ostringstream first;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            // Rows are stored from the top while screen coordinates grow upwards, so row 0 of a
            // frame 64 high has its centre at y = 63.5 and row 63 at 0.5.
            const glm::vec2 centre{static_cast<float>(x) + 0.5f, static_cast<float>(height - 1 - row) + 0.5f};
            const auto expected = golden(centre);
            if (!expected) continue;
            const auto* p = &pixels[(static_cast<std::size_t>(row) * width + x) * 4];
            const Rgb got{p[0], p[1], p[2]};
            const bool close = std::abs(got.r - expected->r) <= tolerance &&
                               std::abs(got.g - expected->g) <= tolerance &&
                               std::abs(got.b - expected->b) <= tolerance && p[3] == 255;
            // The counter moves only for wrong pixels, as && stops before it otherwise. The first
            // five are described and the rest just counted, which keeps the message readable when
            // a whole frame is wrong.
            if (!close && wrong++ < 5)
                first << " (" << x << "," << row << " from top): " << got << " alpha " << int(p[3]) << ", expected "
                      << *expected << ";";
        }
    EXPECT_EQ(wrong, 0) << wrong << " pixels differ from the golden image:" << first.str();
}

class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test meets a null renderer or
        // scene. A machine without the extension thus reports a skip rather than a failure.
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
            GTEST_SKIP() << "no offscreen OpenGL on this machine: EGL lacks EGL_MESA_platform_surfaceless "
                            "(install libegl-mesa0 and libgl1-mesa-dri)";
        std::string error;
        // Only a probe whose result is not kept: it tells whether a context can be made here at
        // all. Once it has succeeded, a renderer that cannot be created counts as a failure and no
        // longer as a reason to skip.
        if (!GlContext::CreateOffscreen(&error)) GTEST_SKIP() << error;
        renderer = GlFrameRenderer::Create({}, &error);
        ASSERT_TRUE(renderer) << error;
        // The engine is handed a plain pointer while the fixture keeps the ownership. A test that
        // plugs in another renderer has to put this one back before its own goes away.
        world.engine().services().renderer = renderer.get();
        world.engine().RegisterScene(0, "render", [](Scene&) {});
        scene = world.engine().LoadSceneNow(0);
        world.ar().cameraPicture = Solid(kPicture);
    }

    // Ticks the world once, then returns the pixels by reference to the renderer's own frame. Use
    // them before the next tick, or copy them as the capture test does. Without a frame the result
    // is an empty vector, which fails the size check of a comparison.
    const std::vector<std::uint8_t>& Screen() {
        world.Tick();
        const Texture* frame = renderer->screenFrame();
        EXPECT_TRUE(frame);
        static const std::vector<std::uint8_t> kNone;
        return frame ? frame->pixels() : kNone;
    }

    // A yaw of 0 looks along +z and 180 along -z; positive angles turn to the right. The camera
    // shows the AR picture behind everything else, so wherever no surface is drawn a test expects
    // the camera picture's colour.
    Camera& ArCamera(glm::vec3 position, float yawDegrees) {
        auto& object = scene->CreateGameObject("AR Camera");
        object.transform().localPosition = position;
        object.transform().SetLocalEulerAngles({0.0f, yawDegrees, 0.0f});
        auto& camera = object.AttachComponent<Camera>();
        camera.showsCameraPicture = true;
        return camera;
    }

    // The stencil number decides where the dome appears: 3 only where the door has marked the
    // screen, 6 only where it has not, and 0, used in scenes without a door, everywhere. The
    // material is returned so that a test can change it between frames. A radius of 5 puts all the
    // cameras used here inside the dome.
    std::shared_ptr<Material> Dome(std::shared_ptr<Texture> picture, int stencil, float opacity = 1.0f) {
        auto& dome = scene->CreateGameObject("SkyDome");
        dome.AttachComponent<MeshSlot>().mesh = MakeUvSphere(5.0f, 32, 16, true);
        auto material = std::make_shared<Material>("Portal/Skydome");
        material->SetTexture("_MainTex", std::move(picture));
        material->SetInt("_StencilComp", stencil);
        material->SetFloat("_Opacity", opacity);
        dome.AttachComponent<MeshRenderer>().materials = {material};
        return material;
    }

    // The door: a 1 x 1.5 quad at the origin whose front faces -z, the outside.
    Transform& Door(int cullMode) {
        // The door adds no colour of its own; it only marks the stencil where its visible side is
        // drawn. A cull mode of 2 drops the back, 1 drops the front and 0 keeps both. As the mesh
        // already has the door's size, Projected has to be given kDoorSize and not a unit square.
        auto& door = scene->CreateGameObject("PortalPlane");
        door.AttachComponent<MeshSlot>().mesh = MakeQuad(kDoorSize.x, kDoorSize.y);
        auto material = std::make_shared<Material>("Portal/StencilWriter");
        material->SetInt("_CullMode", cullMode);
        door.AttachComponent<MeshRenderer>().materials = {material};
        return door.transform();
    }

    Canvas& OverlayCanvas() {
        // Left in its default mode, the canvas covers the screen with one unit per pixel and its
        // origin at the bottom left, which is why the regions expected below can be read as
        // pixels.
        auto& canvas = scene->CreateGameObject("Canvas").AttachComponent<Canvas>();
        return canvas;
    }

    static constexpr glm::vec2 kDoorSize{1.0f, 1.5f};

    // Static because it is called to initialise world, while the fixture itself is still being
    // built.
    static kestro::test::TestWorld::Options SmallScreen() {
        kestro::test::TestWorld::Options options;
        options.screenWidth = kWidth;
        options.screenHeight = kHeight;
        return options;
    }

    kestro::test::TestWorld world{SmallScreen()};
    std::unique_ptr<GlFrameRenderer> renderer;
    Scene* scene = nullptr;
};

TEST_F(GlRendererTest, DomeShowsThroughTheDoorOrAroundItByStencilAndCulling) {
    struct Case {
        const char* name;
        glm::vec3 camera;
        float yaw;
        int stencil, cull;
        Rgb inDoor, aroundDoor;
    };
    // A camera at z = -3 sees the door's front and one at z = 2 its back. With cull mode 2 the
    // front marks the stencil, so a dome with 3 fills the door from outside; with mode 1 the back
    // marks it, so a dome with 6 surrounds the door from inside. In the two crossed cases the
    // visible side is culled and nothing is marked: 3 then matches nowhere and 6 everywhere.
    const Case cases[] = {
        {"outside: the dome only inside the door's outline", {0, 0, -3}, 0, 3, 2, kDome, kPicture},
        {"inside: the camera picture through the door, the dome around", {0, 0, 2}, 180, 6, 1, kPicture, kDome},
        {"inside with the outside settings: the door's back is culled, no dome",
         {0, 0, 2},
         180,
         3,
         2,
         kPicture,
         kPicture},
        {"outside with the inside settings: the door's front is culled, dome everywhere",
         {0, 0, -3},
         0,
         6,
         1,
         kDome,
         kDome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera& camera = ArCamera(c.camera, c.yaw);
        Dome(Solid(kDome), c.stencil);
        const Rect door = Projected(camera, Door(c.cull), kDoorSize);
        ExpectMatches(Screen(), kWidth, kHeight, [&](glm::vec2 p) -> std::optional<Rgb> {
            if (door.NearEdge(p, 1.0f)) return std::nullopt;
            return door.Contains(p) ? c.inDoor : c.aroundDoor;
        });
        // Clears the scene and ticks before the next case is built, so that no camera, dome or
        // door of this case takes part in the next frame.
        for (auto* root : scene->RootObjects()) Destroy(root);
        world.Tick();
    }
}

TEST_F(GlRendererTest, DomeOpacityBlendsItOverTheCameraPicture) {
    Camera& camera = ArCamera({0, 0, -3}, 0);
    auto dome = Dome(Solid(kDome), 3, 0.0f);
    const Rect door = Projected(camera, Door(2), kDoorSize);
    for (const float opacity : {0.0f, 0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(opacity);
        // The same material is changed between frames, so its values have to be read anew for each
        // one. At 0.5 the door shows (130, 75, 120), halfway between the two pictures, while the
        // surroundings stay untouched.
        dome->SetFloat("_Opacity", opacity);
        ExpectMatches(Screen(), kWidth, kHeight, [&](glm::vec2 p) -> std::optional<Rgb> {
            if (door.NearEdge(p, 1.0f)) return std::nullopt;
            return door.Contains(p) ? Mix(kPicture, kDome, opacity) : kPicture;
        });
    }
}

TEST_F(GlRendererTest, PicturesKeepTheirOrientation) {
    const Rgb tl{255, 0, 0}, tr{0, 255, 0}, bl{0, 0, 255}, br{255, 255, 255};
    auto quadrant = [&](glm::vec2 p, glm::vec2 centre, float band, Rgb topLeft, Rgb topRight, Rgb bottomLeft,
                        Rgb bottomRight) -> std::optional<Rgb> {
        // Pixels close to the dividing lines are left out, because filtering blends neighbouring
        // colours there.
        if (std::abs(p.x - centre.x) < band || std::abs(p.y - centre.y) < band) return std::nullopt;
        if (p.y > centre.y) return p.x < centre.x ? topLeft : topRight;
        return p.x < centre.x ? bottomLeft : bottomRight;
    };
    const glm::vec2 centre{kWidth / 2.0f, kHeight / 2.0f};

    SCOPED_TRACE("camera picture, cropped to cover the screen");
    world.ar().cameraPicture = Quadrants(40, 40, tl, tr, bl, br);
    ArCamera({0, 0, 0}, 0);
    // Covering 48 x 64 with a 40 x 40 picture scales it by 64 / 40 = 1.6, so 48 / 1.6 = 30 of its
    // 40 columns are seen. The crop takes as much from both sides, which keeps the picture's
    // centre lines on the screen's.
    ExpectMatches(Screen(), kWidth, kHeight, [&](glm::vec2 p) { return quadrant(p, centre, 1.5f, tl, tr, bl, br); });

    // From the dome's centre looking along +z, u grows to the right from the seam behind the
    // view's centre, and v grows upwards.
    SCOPED_TRACE("dome picture seen from inside");
    Dome(Quadrants(256, 128, tl, tr, bl, br), 0);
    // The seam lies at the centre of the view. Just right of it u starts at 0, the picture's left
    // half, and just left of it u nears 1, the right half, so left and right colours are expected
    // swapped while top and bottom stay. The wider band allows for filtering on the dome.
    ExpectMatches(Screen(), kWidth, kHeight, [&](glm::vec2 p) { return quadrant(p, centre, 2.5f, tr, tl, br, bl); });
}

// A picture is uploaded again only when it was taken to be written; one written in place
// between frames, as the camera picture and a dome being replaced are, shows its new pixels.
TEST_F(GlRendererTest, APictureWrittenInPlaceIsDrawnWithItsNewPixels) {
    auto everywhere = [](Rgb c) { return [c](glm::vec2) { return std::optional<Rgb>(c); }; };
    ArCamera({0, 0, 0}, 0);
    ExpectMatches(Screen(), kWidth, kHeight, everywhere(kPicture));
    // The texture object stays the same and only its bytes change, so a renderer that recognised
    // pictures by their address alone would go on drawing the old colour. The 4 x 4 is the default
    // size of Solid.
    Paint(*world.ar().cameraPicture, 0, 0, 4, 4, kPanel);
    ExpectMatches(Screen(), kWidth, kHeight, everywhere(kPanel));

    SCOPED_TRACE("dome picture");
    auto picture = Solid(kDome, 8, 8);
    Dome(picture, 0);
    ExpectMatches(Screen(), kWidth, kHeight, everywhere(kDome));
    Paint(*picture, 0, 0, 8, 8, kBlack);
    ExpectMatches(Screen(), kWidth, kHeight, everywhere(kBlack));
}

// Pictures the scene holds hidden are uploaded ahead, a few rows at a time; once shown they
// are drawn whole and the right way up, and one rewritten meanwhile shows its new pixels.
TEST_F(GlRendererTest, PicturesUploadedAheadWhileHiddenAreDrawnWhole) {
    struct Case {
        const char* name;
        int width;
        int height;
        TextureFormat format;
    };
    // The second size has rows of 301 x 3 = 903 bytes, which is no multiple of 4. OpenGL assumes
    // rows aligned to 4 bytes unless told otherwise, so an upload that left this out would skew
    // the picture further with every row.
    for (const Case& c : {Case{"RGBA, several chunks", 512, 640, TextureFormat::RGBA32},
                          Case{"RGB, rows of an odd width", 301, 1200, TextureFormat::RGB24}}) {
        SCOPED_TRACE(c.name);
        auto picture = std::make_shared<Texture>(c.width, c.height, c.format);
        auto paint = [&](Rgb top, Rgb bottom) {
            // Takes the pixels for writing on each call, which is what tells the renderer that the
            // picture has changed. The step follows the format, three or four bytes per pixel, and
            // only the four-byte format has an alpha to fill.
            auto& pixels = picture->pixels();
            const int channels = picture->channels();
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const Rgb colour = y < c.height / 2 ? top : bottom;
                    std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * c.width + x) * channels];
                    p[0] = colour.r;
                    p[1] = colour.g;
                    p[2] = colour.b;
                    if (channels == 4) p[3] = 255;
                }
        };
        paint(kDome, kPanel);
        auto& shown = scene->CreateGameObject(std::string("Picture ") + c.name, &OverlayCanvas().transform());
        shown.AttachComponent<Image>().sprite = picture;
        // Hidden before the first tick, so the picture is never drawn during the three frames that
        // follow, and the renderer can only upload it ahead of need.
        shown.SetActive(false);
        for (int frame = 0; frame < 3; ++frame) Screen();
        auto halves = [](Rgb top, Rgb bottom) {
            return [=](glm::vec2 p) -> std::optional<Rgb> {
                if (std::abs(p.y - kHeight / 2.0f) < 2.0f) return std::nullopt;
                return p.y > kHeight / 2.0f ? top : bottom;
            };
        };
        shown.SetActive(true);
        ExpectMatches(Screen(), kWidth, kHeight, halves(kDome, kPanel));
        shown.SetActive(false);
        Screen();
        // Rewritten while hidden, after its first content was already uploaded, and then given a
        // single frame. Whatever had been sent by then, the picture shown next must hold the new
        // halves only, not a mixture of old and new rows.
        paint(kBlack, kDome);
        Screen();
        shown.SetActive(true);
        ExpectMatches(Screen(), kWidth, kHeight, halves(kBlack, kDome));
        Destroy(&shown);
    }
}

TEST_F(GlRendererTest, CompressedPicturesAreDrawnFromTheirBlocks) {
    const Rgb tl{255, 0, 0}, tr{0, 255, 0}, bl{0, 0, 255}, br{255, 255, 255};
    auto picture = Quadrants(256, 128, tl, tr, bl, br);
    backends::graphics::Compress(*picture);
    ASSERT_TRUE(picture->pixels().empty()) << "only the blocks are left to draw from";
    ArCamera({0, 0, 0}, 0);
    Dome(picture, 0);
    const glm::vec2 centre{kWidth / 2.0f, kHeight / 2.0f};
    ExpectMatches(Screen(), kWidth, kHeight, [&](glm::vec2 p) -> std::optional<Rgb> {
        // The layout is the same as for the uncompressed dome: left and right are swapped because
        // the seam is in the middle of the view, and the top stays on top. Blocks read in the
        // wrong row order would turn it over.
        if (std::abs(p.x - centre.x) < 2.5f || std::abs(p.y - centre.y) < 2.5f) return std::nullopt;
        if (p.y > centre.y) return p.x < centre.x ? tr : tl;
        return p.x < centre.x ? br : bl;
    });
}

TEST_F(GlRendererTest, HotspotPanelIsMaskedLikeTheDome) {
    struct Case {
        const char* name;
        int stencil, cull;
        glm::vec3 camera;
        float yaw;
        bool panelInsideDoor;
    };
    const Case cases[] = {
        {"outside: the panel shows only through the door", 3, 2, {0, 0, -3}, 0, true},
        {"inside: the panel shows only around the door", 6, 1, {0, 0, 3}, 180, false},
    };
    const glm::vec2 panelSize{2.0f, 2.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera& camera = ArCamera(c.camera, c.yaw);
        Dome(Solid(kDome), c.stencil);
        const Rect door = Projected(camera, Door(c.cull), kDoorSize);

        // A world-space canvas of 200 x 200 units at 1/100 scale, just beyond the door for
        // the outside camera and just before it for the inside one.
        auto& panel = scene->CreateGameObject("HotspotPanel");
        panel.transform().localPosition = {0.0f, 0.0f, c.yaw == 0 ? 0.5f : -0.5f};
        panel.transform().localScale = glm::vec3(0.01f);
        panel.AttachComponent<Canvas>().drawMode = CanvasRenderMode::WorldSpace;
        panel.AttachComponent<LayoutBox>().sizeBeyondAnchors = {200.0f, 200.0f};
        auto& picture = scene->CreateGameObject("Picture", &panel.transform()).AttachComponent<RawImage>();
        // The panel's material carries a stencil setting of its own, the same as the dome's. The
        // dome's setting does not extend to the canvas, so without this the panel would be drawn
        // across the door's outline.
        picture.texture = Solid(kPanel);
        picture.material = std::make_shared<Material>("UI/Default");
        picture.material->SetInt("_StencilComp", c.stencil);
        // The canvas measures 200 units, and its scale of 0.01 makes that 2 world units. From
        // either camera it is 3.5 units away and the door 3, so its half-width of 1 / 3.5, about
        // 0.29, exceeds the door's 0.5 / 3, about 0.17, and likewise its half-height. The panel
        // thus reaches past the door on every side, where a missing mask would show.
        const Rect panelRect = Projected(camera, panel.transform(), panelSize * 100.0f);

        ExpectMatches(Screen(), kWidth, kHeight, [&](glm::vec2 p) -> std::optional<Rgb> {
            if (door.NearEdge(p, 1.0f) || panelRect.NearEdge(p, 1.0f)) return std::nullopt;
            const bool inDoor = door.Contains(p);
            // With stencil 3 the dome is visible where the pixel is in the door, and with 6 where
            // it is not; a single comparison covers both. The panel follows the same rule, so
            // where the dome is hidden the camera picture is expected even inside the panel's
            // outline.
            const bool domeVisible = inDoor == (c.stencil == 3);
            if (!domeVisible) return kPicture;
            return panelRect.Contains(p) ? kPanel : kDome;
        });
        for (auto* root : scene->RootObjects()) Destroy(root);
        world.Tick();
    }
}

// A touch follows the mask: the dome and a masked panel take a touch at exactly the pixels
// where they are drawn, from any side of the door, near it, through it, with it behind the
// camera or mirrored.
TEST_F(GlRendererTest, TouchesFindMaskedSurfacesExactlyWhereTheyAreDrawn) {
    struct Case {
        const char* name;
        glm::vec3 camera;
        float yaw;
        int stencil, cull;
        glm::vec3 doorScale{1.0f};
    };
    const Case cases[] = {
        {"outside, head-on", {0, 0, -3}, 0, 3, 2},
        {"inside, looking back at the door", {0, 0, 2}, 180, 6, 1},
        {"outside, from aside", {1.2f, 0.3f, -1.5f}, -35, 3, 2},
        {"outside, the door's edge through the near plane", {0.45f, 0.2f, -0.05f}, -70, 3, 2},
        {"outside, the door behind the camera", {0, 0, -3}, 180, 3, 2},
        {"outside, behind the door: its back is culled", {0, 0, 2}, 180, 3, 2},
        {"outside, a mirrored door", {-0.2f, 0, -2}, 0, 3, 2, {-1.0f, 1.0f, 1.0f}},
        {"no culling, from behind", {0, 0, 2}, 180, 3, 0},
    };
    const glm::vec2 size{kWidth, kHeight};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera& camera = ArCamera(c.camera, c.yaw);
        Dome(Solid(kDome), c.stencil);
        // A scale of -1 in x turns the door's winding round on the screen. Touch and drawing have
        // to agree on which side is then the front, or the culling would differ between them.
        Door(c.cull).localScale = c.doorScale;
        // A masked panel in front of the camera wherever it looks, over the left half of the view.
        auto& panel = scene->CreateGameObject("Panel");
        // The panel stands 0.5 ahead and 0.3 to the left. It is 60 x 0.01 = 0.6 wide, so it spans
        // from 0.6 left of the view's axis to the axis itself and leaves the right half to the
        // dome. At 2 units it is tall enough for touches over the view's height to matter.
        panel.transform().SetPosition(camera.transform().position() + camera.transform().forward() * 0.5f -
                                      camera.transform().right() * 0.3f);
        panel.transform().SetRotation(camera.transform().rotation());
        panel.transform().localScale = glm::vec3(0.01f);
        auto& canvas = panel.AttachComponent<Canvas>();
        canvas.drawMode = CanvasRenderMode::WorldSpace;
        // The touch lookup below is given only the scene, the screen size and the point, so the
        // canvas itself has to name the camera it is seen through.
        canvas.worldCamera = &camera;
        panel.AttachComponent<LayoutBox>().sizeBeyondAnchors = {60.0f, 200.0f};
        auto& picture = scene->CreateGameObject("Picture", &panel.transform()).AttachComponent<RawImage>();
        picture.texture = Solid(kPanel);
        picture.material = std::make_shared<Material>("UI/Default");
        picture.material->SetInt("_StencilComp", c.stencil);

        const auto& pixels = Screen();
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
        const auto domeAt = [&](glm::vec2 p) {
            // Uses the very number given to the dome's material, so that the touch test and the
            // drawing answer the same stencil question.
            return DrawnThroughStencilAt(*scene, camera, p, static_cast<StencilCompare>(c.stencil));
        };
        const auto panelAt = [&](glm::vec2 p) { return UiElementAt(*scene, size, p) == &picture.gameObject(); };
        // Where an outline crosses a pixel, rasterisation may go either way.
        const auto nearEdge = [](const auto& inside, glm::vec2 p) {
            // A pixel counts as near an edge if the answer differs between its left and right
            // neighbours or between those above and below. This needs no outline, so it also works
            // where the door is cut by the near plane or seen at a slant.
            return inside(p + glm::vec2(1, 0)) != inside(p - glm::vec2(1, 0)) ||
                   inside(p + glm::vec2(0, 1)) != inside(p - glm::vec2(0, 1));
        };
        int wrong = 0, domePixels = 0, panelPixels = 0;
        std::ostringstream first;
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x) {
                const glm::vec2 p{x + 0.5f, kHeight - 1 - row + 0.5f};
                if (nearEdge(domeAt, p) || nearEdge(panelAt, p)) continue;
                const auto* px = &pixels[(static_cast<std::size_t>(row) * kWidth + x) * 4];
                const Rgb got{px[0], px[1], px[2]};
                domePixels += got == kDome;
                panelPixels += got == kPanel;
                // A panel pixel counts as the dome's too: the panel lies in front but under the
                // same mask, and domeAt answers for the mask alone. For panelAt the element under
                // the point has to be the picture itself.
                const bool wrongDome = (got == kDome || got == kPanel) != domeAt(p);
                const bool wrongPanel = (got == kPanel) != panelAt(p);
                if ((wrongDome || wrongPanel) && wrong++ < 5)
                    first << " (" << x << "," << row << " from top): drawn " << got << ", dome touchable " << domeAt(p)
                          << ", panel touched " << panelAt(p) << ";";
            }
        EXPECT_EQ(wrong, 0) << wrong << " pixels where touches and drawing disagree (" << domePixels << " dome, "
                            << panelPixels << " panel):" << first.str();
        for (auto* root : scene->RootObjects()) Destroy(root);
        world.Tick();
    }
}

TEST_F(GlRendererTest, CanvasGroupAndGraphicAlphasMultiply) {
    struct Case {
        const char* name;
        float outerGroup, innerGroup, imageAlpha;
    };
    // The alphas are multiplied along the chain. Two nested groups of 0.5 and a group of 0.5
    // around an image of 0.5 both give 0.25, which puts white over kPicture as (94, 131, 214).
    const Case cases[] = {
        {"screen shown", 1.0f, 1.0f, 1.0f},  {"screen half faded", 0.5f, 1.0f, 1.0f},
        {"nested groups", 0.5f, 0.5f, 1.0f}, {"group and image alpha", 0.5f, 1.0f, 0.5f},
        {"screen hidden", 0.0f, 1.0f, 1.0f},
    };
    ArCamera({0, 0, 0}, 0);
    auto& canvas = OverlayCanvas();
    auto& outer = scene->CreateGameObject("Screen", &canvas.transform()).AttachComponent<CanvasGroup>();
    auto& inner = scene->CreateGameObject("Panel", &outer.transform()).AttachComponent<CanvasGroup>();
    auto& image = scene->CreateGameObject("Backdrop", &inner.transform()).AttachComponent<Image>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outer.alpha = c.outerGroup;
        inner.alpha = c.innerGroup;
        image.SetAlpha(c.imageAlpha);
        // An Image without a sprite is a plain white area, and without a layout box it fills its
        // parent, so one colour is expected over the whole screen.
        const Rgb expected = Mix(kPicture, {255, 255, 255}, c.outerGroup * c.innerGroup * c.imageAlpha);
        ExpectMatches(Screen(), kWidth, kHeight, [&](glm::vec2) { return expected; });
    }
}

// The loading screen's fade: the camera's view, a page with see-through pixels, an opaque page
// over the whole screen, and a screen fading out over it. What lies under the opaque page is not
// drawn, and every byte of the frame is what it is when all of it is drawn; faded in part, the
// page hides nothing and the frames agree too.
TEST_F(GlRendererTest, WhatLiesUnderAnOpaqueFullScreenPictureLeavesTheFrameAsItIs) {
    std::string error;
    GlRendererOptions everything;
    // The reference renderer draws every element, covered or not. Both renderers draw the same
    // scene in turn, so a difference can only come from the skipping.
    everything.skipCoveredUi = false;
    auto drawsAll = GlFrameRenderer::Create(everything, &error);
    ASSERT_TRUE(drawsAll) << error;
    ArCamera({0, 0, -3}, 0);
    Dome(Solid(kDome), 3);
    Door(2);
    auto& canvas = OverlayCanvas();
    auto page = [&](const char* name, std::shared_ptr<Texture> picture) -> Image& {
        auto& image = scene->CreateGameObject(name, &canvas.transform()).AttachComponent<Image>();
        image.sprite = std::move(picture);
        return image;
    };
    auto seeThrough = Quadrants(8, 8, kPanel, kDome, kPicture, kBlack);
    // Starts at the first pixel's alpha and steps 16 bytes, or four pixels. In rows of 8 this
    // makes columns 0 and 4 partly transparent, so what lies under the page shows through it.
    for (std::size_t i = 3; i < seeThrough->pixels().size(); i += 16) seeThrough->pixels()[i] = 90;
    page("Instructions", seeThrough);
    Image& splash = page("Splash", Quadrants(6, 10, kPanel, kDome, kBlack, {10, 200, 120}));
    Image& fading = page("LoadingScreen", nullptr);
    // Translucent and above the splash page, like the button after it, so both have to be drawn on
    // top of the page even while everything beneath it is left out.
    fading.color = {0.05f, 0.05f, 0.08f, 0.4f};
    auto& button = scene->CreateGameObject("Back", &canvas.transform());
    auto& rt = button.AttachComponent<LayoutBox>();
    rt.anchorLow = rt.anchorHigh = rt.pivot = {0.0f, 0.0f};
    rt.sizeBeyondAnchors = {12.0f, 10.0f};
    button.AttachComponent<Image>().color = {0.3f, 0.6f, 0.9f, 0.7f};

    auto frameOf = [&](GlFrameRenderer& drawing) {
        world.engine().services().renderer = &drawing;
        // Several frames give each renderer time to have all pictures uploaded, so the frames
        // compared are settled ones. The pixels are returned as a copy, because the other renderer
        // draws before the comparison.
        for (int frame = 0; frame < 3; ++frame) world.Tick();
        const Texture* frame = drawing.screenFrame();
        return frame ? frame->pixels() : std::vector<std::uint8_t>{};
    };
    // At 1.0 the splash page hides all that is under it and the skipping can take effect. At 0.6
    // the page lets the lower layers through, and leaving them out would change the frame.
    for (const float splashAlpha : {1.0f, 0.6f}) {
        SCOPED_TRACE(splashAlpha);
        splash.SetAlpha(splashAlpha);
        const auto skipping = frameOf(*renderer);
        const auto drawn = frameOf(*drawsAll);
        ASSERT_FALSE(drawn.empty());
        // Compared byte for byte without a tolerance. The plain bool keeps a failure from printing
        // two vectors of 48 x 64 x 4 = 12288 bytes each.
        EXPECT_TRUE(skipping == drawn) << "the frames differ";
    }
    world.engine().services().renderer = renderer.get();
}

TEST_F(GlRendererTest, UiElementsAreLaidOutByTheirRectTransforms) {
    const Rgb red{255, 0, 0}, green{0, 255, 0};
    struct Region {
        Rect rect;
        Rgb colour;
    };
    struct Case {
        const char* name;
        std::function<void(Scene&, Transform& canvas)> build;
        std::vector<Region> expected;  // later regions are drawn over earlier ones
    };
    // The object gets no layout box here, and without one it fills its parent. Cases that need a
    // position or a size add the box through the rect helper.
    auto image = [](Scene& s, Transform& parent, Rgb colour) -> GameObject& {
        auto& object = s.CreateGameObject("Image", &parent);
        object.AttachComponent<Image>().color = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f};
        return object;
    };
    auto rect = [](GameObject& o, glm::vec2 anchorLow, glm::vec2 anchorHigh, glm::vec2 pivot, glm::vec2 position,
                   glm::vec2 size) {
        auto& rt = o.AttachComponent<LayoutBox>();
        rt.anchorLow = anchorLow;
        rt.anchorHigh = anchorHigh;
        rt.pivot = pivot;
        rt.anchorOffset = position;
        // This is added to the span between the anchors. With both anchors at one point the span
        // is zero and this is the whole size; with stretched anchors a negative value insets the
        // element.
        rt.sizeBeyondAnchors = size;
    };
    const Case cases[] = {
        {"anchored at the bottom left",
         [&](Scene& s, Transform& c) {
             rect(image(s, c, red), {0, 0}, {0, 0}, {0, 0}, {4, 6}, {10, 8});
         },
         {{{{4, 6}, {14, 14}}, red}}},
        {"stretched over the top-right quarter, inset by 2",
         [&](Scene& s, Transform& c) {
             // The anchors span 24 to 48 across and 32 to 64 up. Taking 4 off each length leaves
             // 20 x 28 around the centre (36, 48), which is 26 to 46 by 34 to 62.
             rect(image(s, c, red), {0.5f, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-4, -4});
         },
         {{{{26, 34}, {46, 62}}, red}}},
        {"no rect transform fills the parent; a later sibling and a child draw over",
         [&](Scene& s, Transform& c) {
             auto& parent = image(s, c, red);
             rect(parent, {0, 0}, {0, 0}, {0, 0}, {8, 8}, {20, 20});
             // The child has no box and so takes on the parent's 20 x 20 area, hiding its red
             // completely. The red sibling made after it is drawn later and wins where the two
             // overlap, from 18 to 28.
             image(s, parent.transform(), green);
             rect(image(s, c, red), {0, 0}, {0, 0}, {0, 0}, {18, 18}, {20, 20});
         },
         {{{{8, 8}, {28, 28}}, green}, {{{18, 18}, {38, 38}}, red}}},
        {"local scale about the pivot",
         [&](Scene& s, Transform& c) {
             // Half of 48 x 64 about the centre (24, 32) is 24 x 32, which gives 12 to 36 by 16 to
             // 48.
             image(s, c, red).transform().localScale = {0.5f, 0.5f, 1.0f};
         },
         {{{{12, 16}, {36, 48}}, red}}},
        {"aspect-ratio fitter fits a 2:1 rect in the parent",
         [&](Scene& s, Transform& c) {
             auto& fitter = image(s, c, red).AttachComponent<AspectKeeper>();
             // The parent's width of 48 is the limit: at 2:1 the height becomes 24, centred in 64,
             // so the element reaches from 20 to 44.
             fitter.aspectMode = AspectRule::FitInParent;
             fitter.aspectRatio = 2.0f;
         },
         {{{{0, 20}, {48, 44}}, red}}},
        {"filled image at half fills from the left",
         [&](Scene& s, Transform& c) {
             image(s, c, red);
             auto& filled = *image(s, c, green).FindComponent<Image>();
             filled.type = ImageType::Filled;
             // Half of the width of 48 is drawn, so green ends at x = 24 and the red image beneath
             // stays visible to its right.
             filled.fillAmount = 0.5f;
         },
         {{{{0, 0}, {48, 64}}, red}, {{{0, 0}, {24, 64}}, green}}},
        {"preserved aspect of a 2:1 sprite",
         [&](Scene& s, Transform& c) {
             auto& sprite = *image(s, c, {255, 255, 255}).FindComponent<Image>();
             sprite.sprite = Solid(green, 20, 10);
             // The sprite is 20 x 10, so it is enlarged to 48 x 24 and centred, and the rest of
             // the element stays empty. The screen stays black above and below.
             sprite.keepAspect = true;
         },
         {{{{0, 20}, {48, 44}}, green}}},
    };
    world.ar().cameraPicture = Solid(kBlack);
    ArCamera({0, 0, 0}, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& canvas = OverlayCanvas();
        c.build(*scene, canvas.transform());
        ExpectMatches(Screen(), kWidth, kHeight, [&](glm::vec2 p) -> std::optional<Rgb> {
            std::optional<Rgb> colour = kBlack;
            // Goes through the regions in drawing order, so the last one holding the pixel
            // decides. A pixel near the edge of any region is left out, even if a later region
            // covers that edge.
            for (const Region& region : c.expected) {
                if (region.rect.NearEdge(p, 1.0f)) return std::nullopt;
                if (region.rect.Contains(p)) colour = region.colour;
            }
            return colour;
        });
        Destroy(&canvas.gameObject());
    }
}

TEST_F(GlRendererTest, TextIsDrawnInsideItsRectInItsColour) {
    world.ar().cameraPicture = Solid(kBlack);
    ArCamera({0, 0, 0}, 0);
    auto& canvas = OverlayCanvas();
    auto& label = scene->CreateGameObject("Label", &canvas.transform());
    auto& rt = label.AttachComponent<LayoutBox>();
    rt.sizeBeyondAnchors = {40.0f, 20.0f};
    auto& text = label.AttachComponent<Text>();
    text.text = "Hi";
    text.fontSize = 16;
    text.color = {1.0f, 1.0f, 0.0f, 1.0f};
    // The box of 40 x 20 sits centred on the 48 x 64 screen: 24 - 20 = 4 to 44 across and 32 - 10
    // = 22 to 42 up.
    const Rect box{{4.0f, 22.0f}, {44.0f, 42.0f}};

    const auto& pixels = Screen();
    int lit = 0;
    int strayOrTinted = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x) {
            const auto* p = &pixels[(static_cast<std::size_t>(row) * kWidth + x) * 4];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            const glm::vec2 centre{x + 0.5f, kHeight - 1 - row + 0.5f};
            // Smoothed glyph edges scale the yellow by their coverage, which lowers red and green
            // alike and leaves blue at 0 over the black background. Unequal red and green, or any
            // blue, therefore means a wrong colour and not just a soft edge.
            if (!box.Contains(centre) || p[2] != 0 || p[0] != p[1]) ++strayOrTinted;
            if (p[0] > 200) ++lit;
        }
    EXPECT_GT(lit, 10) << "the glyphs of \"Hi\" are drawn";
    EXPECT_EQ(strayOrTinted, 0) << "only yellow (with coverage) inside the text's rect";
}

TEST_F(GlRendererTest, CaptureCameraRendersTheArViewWithoutTheUi) {
    Camera& camera = ArCamera({0, 0, -3}, 0);
    Dome(Solid(kDome), 3);
    const Rect door = Projected(camera, Door(2), kDoorSize);
    // A child of the AR camera with no pose of its own, so it has the same view. The door's
    // outline computed for the screen camera then holds for both pictures, and only the button
    // tells them apart.
    auto& capture = scene->CreateGameObject("CaptureCamera", &camera.transform()).AttachComponent<Camera>();
    capture.showsCameraPicture = true;
    capture.rendersUi = false;
    capture.drawTarget = std::make_shared<RenderTexture>(kWidth, kHeight);
    auto& button = scene->CreateGameObject("CaptureButton", &OverlayCanvas().transform());
    auto& rt = button.AttachComponent<LayoutBox>();
    rt.anchorLow = rt.anchorHigh = rt.pivot = {0.0f, 0.0f};
    rt.sizeBeyondAnchors = {12.0f, 10.0f};
    button.AttachComponent<Image>();
    const Rect buttonRect{{0.0f, 0.0f}, {12.0f, 10.0f}};

    // A copy and not a reference, since the next tick draws the screen again before this frame is
    // compared.
    const auto screen = Screen();
    world.Tick();  // the capture's pixels arrive a frame later
    auto golden = [&](bool withUi) {
        // The flag is captured by value because the returned function outlives the call that made
        // it; the outlines belong to the test and can be captured by reference.
        return [&, withUi](glm::vec2 p) -> std::optional<Rgb> {
            if (door.NearEdge(p, 1.0f) || buttonRect.NearEdge(p, 1.0f)) return std::nullopt;
            if (withUi && buttonRect.Contains(p)) return Rgb{255, 255, 255};
            return door.Contains(p) ? kDome : kPicture;
        };
    };
    {
        SCOPED_TRACE("capture texture");
        ExpectMatches(capture.drawTarget->pixels(), kWidth, kHeight, golden(false));
    }
    {
        SCOPED_TRACE("screen frame");
        ExpectMatches(screen, kWidth, kHeight, golden(true));
    }
}

// A capture camera that sees what the screen camera sees takes a copy of the screen's scene;
// one that looks elsewhere, or whose target is another size, is drawn on its own.
TEST_F(GlRendererTest, ACaptureCameraWithAViewOfItsOwnIsDrawnApartFromTheScreen) {
    Camera& camera = ArCamera({0, 0, -3}, 0);
    Dome(Solid(kDome), 3);
    Transform& door = Door(2);
    auto capture = [&](const char* name, float yawDegrees, glm::ivec2 size) -> Camera& {
        auto& object = scene->CreateGameObject(name, &camera.transform());
        object.transform().SetLocalEulerAngles({0.0f, yawDegrees, 0.0f});
        auto& turned = object.AttachComponent<Camera>();
        turned.showsCameraPicture = true;
        turned.rendersUi = false;
        turned.drawTarget = std::make_shared<RenderTexture>(size.x, size.y);
        return turned;
    };
    // Turned by 180 degrees from its parent, this camera has no door in view, so the stencil stays
    // unmarked and the dome is not drawn. A copy of the screen's scene would show the dome and
    // fail.
    Camera& away = capture("Away", 180.0f, {kWidth, kHeight});
    Camera& smaller = capture("Smaller", 0.0f, {kWidth / 2, kHeight / 2});
    // Projected with the smaller camera, whose target is 24 x 32, so the outline is in that
    // target's pixels and not in the screen's.
    const Rect smallDoor = Projected(smaller, door, kDoorSize);
    Screen();
    // The first tick draws the captures, and this one lets their pixels arrive.
    world.Tick();
    {
        SCOPED_TRACE("turned away from the door");
        ExpectMatches(away.drawTarget->pixels(), kWidth, kHeight,
                      [](glm::vec2) -> std::optional<Rgb> { return kPicture; });
    }
    {
        SCOPED_TRACE("a smaller target");
        ExpectMatches(smaller.drawTarget->pixels(), kWidth / 2, kHeight / 2, [&](glm::vec2 p) -> std::optional<Rgb> {
            if (smallDoor.NearEdge(p, 1.0f)) return std::nullopt;
            return smallDoor.Contains(p) ? kDome : kPicture;
        });
    }
}

// A camera that renders on request draws its target in the frame after each request only; in
// between, the target keeps the last drawn picture however the view changes. The pixels of a
// drawing arrive in the frame after it, pending until then, and the frame never waits for them.
TEST_F(GlRendererTest, ACameraThatRendersOnRequestDrawsOnlyInTheFrameAfterTheRequest) {
    ArCamera({0, 0, 0}, 0);
    auto& capture = scene->CreateGameObject("CaptureCamera").AttachComponent<Camera>();
    capture.showsCameraPicture = true;
    capture.rendersUi = false;
    capture.rendersOnRequest = true;
    capture.drawTarget = std::make_shared<RenderTexture>(kWidth, kHeight);
    auto everywhere = [](Rgb c) { return [c](glm::vec2) -> std::optional<Rgb> { return c; }; };

    world.Tick();
    // A reference to the target's own bytes, so the later check through it sees the buffer as it
    // is then. After the tick that follows the request it still has to read all zeros, as the
    // drawing has not been handed over yet.
    const auto& untouched = capture.drawTarget->pixels();
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](std::uint8_t v) { return v == 0; }))
        << "never asked, never drawn";
    EXPECT_FALSE(capture.drawTarget->pixelsPending());
    capture.RequestRender();
    world.Tick();
    EXPECT_TRUE(capture.drawTarget->pixelsPending()) << "drawn, on its way";
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](std::uint8_t v) { return v == 0; }));
    world.Tick();
    EXPECT_FALSE(capture.drawTarget->pixelsPending());
    {
        SCOPED_TRACE("the requested frame");
        ExpectMatches(capture.drawTarget->pixels(), kWidth, kHeight, everywhere(kPicture));
    }
    constexpr Rgb kLater{200, 40, 40};
    world.ar().cameraPicture = Solid(kLater);
    world.Tick();
    // One tick would not be enough: pixels of an unwanted drawing in the first would arrive only
    // in the second. The changed camera picture makes such a drawing visible.
    world.Tick();
    {
        SCOPED_TRACE("frames without a request");
        ExpectMatches(capture.drawTarget->pixels(), kWidth, kHeight, everywhere(kPicture));
    }
    capture.RequestRender();
    // As with the first request, one tick draws and the next delivers the pixels.
    world.Tick();
    world.Tick();
    {
        SCOPED_TRACE("the next request");
        ExpectMatches(capture.drawTarget->pixels(), kWidth, kHeight, everywhere(kLater));
    }
}

TEST_F(GlRendererTest, VideoPicturesFollowThePlayersClock) {
    const std::vector<Rgb> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}};
    kestro::test::TempDir dir;
    ArCamera({0, 0, 0}, 0);
    auto& surface = scene->CreateGameObject("VideoSurface", &OverlayCanvas().transform());
    surface.AttachComponent<RawImage>();
    auto& player = surface.AttachComponent<VideoPlayer>();
    std::vector<std::array<int, 3>> frames;
    for (const Rgb& c : colours) frames.push_back({c.r, c.g, c.b});
    // Written to the world's package folder, which is why the player's url can be the bare file
    // name.
    kestro::test::WriteColourClip(world.packagedDir() / "colours.y4m", frames);
    player.url = "colours.y4m";
    player.isLooping = true;
    player.drawTarget = std::make_shared<RenderTexture>(8, 8);
    player.Play();
    // The clip is not ready when Play returns, so the world is ticked until the player reports
    // that it is playing; only then does its time mean anything.
    ASSERT_TRUE(world.TickUntil([&] { return player.isPlaying(); }, 1000, 0.0)) << "the clip is prepared";

    // Frames of 0.04 s: the frame on show is the one the player's time falls in; the last one
    // holds until the player loops back to the start.
    bool looped = false;
    double previous = player.time();
    for (int i = 0; i < 14; ++i) {
        world.Tick(0.04);
        const double time = player.time();
        looped = looped || time < previous;
        previous = time;
        // Each clip frame lasts a tenth of a second, so a time of 0.25 selects frame 2. The small
        // addition keeps a time such as 0.2999999999 from falling back a frame, and the upper
        // limit holds the last frame if the time reaches the clip's end. Fourteen steps of 0.04
        // make 0.56 s, more than the four frames last.
        const auto index = std::min(static_cast<std::size_t>(time * 10.0 + 1e-6), colours.size() - 1);
        const Rgb expected = colours[index];
        SCOPED_TRACE("player time " + std::to_string(time));
        const Texture* frame = renderer->screenFrame();
        ASSERT_TRUE(frame);
        ExpectMatches(frame->pixels(), kWidth, kHeight, [&](glm::vec2) { return expected; });
        ExpectMatches(player.drawTarget->pixels(), 8, 8, [&](glm::vec2) { return expected; });
    }
    EXPECT_TRUE(looped) << "the clip of " << player.length() << " s played through its end";
}

// An opening clip that is stopped when it ends (before a fade hides its surface) keeps its
// last picture on screen: the frame drawn at the end never shows the empty, white surface.
TEST_F(GlRendererTest, AClipStoppedAtItsEndKeepsItsLastPictureUntilItPlaysAgain) {
    const std::vector<std::array<int, 3>> frames = {{255, 0, 0}, {0, 0, 255}};
    kestro::test::WriteColourClip(world.packagedDir() / "opening.y4m", frames);
    ArCamera({0, 0, 0}, 0);
    auto& surface = scene->CreateGameObject("Fire", &OverlayCanvas().transform());
    surface.AttachComponent<RawImage>();
    auto& player = surface.AttachComponent<VideoPlayer>();
    player.url = "opening.y4m";
    int ends = 0;
    player.reachedEnd.Add([&](VideoPlayer& p) {
        ++ends;
        // Stops the player from within its own end notification, in the middle of a tick. The
        // frame drawn later in that tick is the one that must still show the last picture.
        p.Stop();
    });
    player.Play();
    ASSERT_TRUE(world.TickUntil([&] { return player.isPlaying(); }, 1000, 0.0)) << "the clip is prepared";
    const Rgb blue{0, 0, 255};
    const Rgb red{255, 0, 0};
    // Leaves the loop right after the tick in which the end was reported, so that the first frame
    // checked below is the one drawn in that tick.
    for (int i = 0; i < 20 && ends == 0; ++i) world.Tick(0.05);
    ASSERT_EQ(ends, 1);
    ASSERT_FALSE(player.isPlaying());
    // Stopping sets the time back to 0, where the clip is red. The blue expected below therefore
    // has to come from the picture that was kept and not from the player's time.
    ASSERT_EQ(player.time(), 0.0);
    // The frame in which the clip ended, and the frames after it.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i) + " after the end");
        // The frame is checked before the next tick, so the first round looks at the frame in
        // which the clip ended and the others at the frames that follow.
        const Texture* frame = renderer->screenFrame();
        ASSERT_TRUE(frame);
        ExpectMatches(frame->pixels(), kWidth, kHeight, [&](glm::vec2) { return blue; });
        world.Tick(0.05);
    }
    player.Play();
    // Two short steps stay within the first clip frame, so red shows that playing again replaces
    // the kept picture from the start of the clip.
    world.Tick(0.01);
    world.Tick(0.01);
    ExpectMatches(renderer->screenFrame()->pixels(), kWidth, kHeight, [&](glm::vec2) { return red; });
}

}  // namespace

}  // namespace kestro::test
