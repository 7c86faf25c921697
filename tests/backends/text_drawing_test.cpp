#include <gtest/gtest.h>

#include <epoxy/egl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kestro/backends/render/gl_context.h"
#include "kestro/backends/render/gl_frame_renderer.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/ui.h"
#include "support/test_world.h"

namespace kestro::test {
namespace {

using namespace engine;
using backends::render::GlFrameRenderer;
using backends::render::GlRendererOptions;

constexpr int kWidth = 480;
constexpr int kHeight = 240;

// A drawn frame of white text on black, rows top to bottom; y counts from the top.
struct Ink {
    std::vector<std::uint8_t> pixels;

    const std::uint8_t* At(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4]; }
    bool Lit(int x, int y) const { return At(x, y)[0] > 96 || At(x, y)[1] > 96 || At(x, y)[2] > 96; }
    int Count(const std::function<bool(int, int)>& test) const {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (test(x, y)) ++n;
        return n;
    }
    // Stretches of columns holding ink, left to right.
    int ColumnRuns() const {
        int runs = 0;
        bool inRun = false;
        for (int x = 0; x < kWidth; ++x) {
            bool any = false;
            for (int y = 0; y < kHeight && !any; ++y) any = Lit(x, y);
            if (any && !inRun) ++runs;
            inRun = any;
        }
        return runs;
    }
};

class TextDrawing : public ::testing::Test {
protected:
    void SetUp() override { Start({}); }

    void Start(GlRendererOptions options) {
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
            GTEST_SKIP() << "no offscreen OpenGL on this machine";
        std::string error;
        renderer = GlFrameRenderer::Create(std::move(options), &error);
        ASSERT_TRUE(renderer) << error;
        world.engine().services().renderer = renderer.get();
        world.engine().RegisterScene(0, "text", [](Scene&) {});
        scene = world.engine().LoadSceneNow(0);
        world.ar().cameraPicture = std::make_shared<Texture>(4, 4);
        auto& camera = scene->CreateGameObject("AR Camera").AttachComponent<Camera>();
        camera.showsCameraPicture = true;
        canvas = &scene->CreateGameObject("Canvas").AttachComponent<Canvas>();
    }

    // The text in white, in a box of that size at the screen's centre.
    Ink Draw(const std::string& value, glm::vec2 box, int size) {
        auto& label = scene->CreateGameObject("Label", &canvas->transform());
        label.AttachComponent<LayoutBox>().sizeBeyondAnchors = box;
        auto& text = label.AttachComponent<Text>();
        text.text = value;
        text.fontSize = size;
        world.Tick();
        const Texture* frame = renderer->screenFrame();
        Ink ink{frame ? frame->pixels() : std::vector<std::uint8_t>{}};
        Destroy(&label);
        world.Tick();
        EXPECT_EQ(ink.pixels.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
        return ink;
    }

    static TestWorld::Options Screen() {
        TestWorld::Options options;
        options.screenWidth = kWidth;
        options.screenHeight = kHeight;
        return options;
    }

    TestWorld world{Screen()};
    std::unique_ptr<GlFrameRenderer> renderer;
    Scene* scene = nullptr;
    Canvas* canvas = nullptr;
};

// The first letter of each text is tall and the others are short: read from the right, the tall
// one stands at the right end.
TEST_F(TextDrawing, RightToLeftTextsBeginAtTheRight) {
    const struct {
        const char* script;
        const char* text;
    } cases[] = {{"Hebrew", "\u05DC\u05DE\u05DE\u05DE\u05DE"}, {"Arabic", "\u0627\u0648\u0648\u0648\u0648"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const Ink ink = Draw(c.text, {400.0f, 120.0f}, 60);
        int left = kWidth, right = 0, top = kHeight, bottom = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (ink.Lit(x, y))
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
        ASSERT_LT(left, right) << "nothing drawn";
        // Ink in the top eighth of the text belongs to the tall letter only.
        const int tallRows = top + (bottom - top) / 8;
        int tallLeft = kWidth;
        for (int y = top; y <= tallRows; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (ink.Lit(x, y)) tallLeft = std::min(tallLeft, x);
        EXPECT_GT(tallLeft, (left + right) / 2) << "the first letter is drawn at the left, as if read left to right";
    }
}

// Beh joins on both sides: four of them make one stroke, where unjoined letters stand apart.
TEST_F(TextDrawing, ArabicLettersJoinIntoOneStroke) {
    const Ink joined = Draw("\u0628\u0628\u0628\u0628", {400.0f, 120.0f}, 60);
    EXPECT_EQ(joined.ColumnRuns(), 1);
    // Dal never joins the letter after it: the same count of letters stands apart.
    const Ink apart = Draw("\u062F\u062F\u062F\u062F", {400.0f, 120.0f}, 60);
    EXPECT_GE(apart.ColumnRuns(), 4);
}

TEST_F(TextDrawing, AnEmojiIsDrawnInItsColours) {
    const Ink ink = Draw("Go \U0001F600", {400.0f, 120.0f}, 60);
    const int yellow = ink.Count([&](int x, int y) {
        const std::uint8_t* p = ink.At(x, y);
        return p[0] > 180 && p[1] > 120 && p[2] < 100;
    });
    EXPECT_GT(yellow, 200) << "the smiling face is not drawn in yellow";
}

class TextDrawingWithoutEmojiFont : public TextDrawing {
protected:
    void SetUp() override {
        GlRendererOptions options;
        options.emojiFontFile = "/nonexistent/emoji.ttf";
        Start(std::move(options));
    }
};

// Without an emoji font an emoji the main font lacks (a football) becomes the replacement sign:
// a solid diamond, not the hollow box of a missing letter.
TEST_F(TextDrawingWithoutEmojiFont, AnEmojiBecomesTheReplacementSign) {
    const Ink missing = Draw("\u26BD", {400.0f, 120.0f}, 80);
    const Ink replacement = Draw("\uFFFD", {400.0f, 120.0f}, 80);
    EXPECT_EQ(missing.pixels, replacement.pixels);
    EXPECT_GT(replacement.Count([&](int x, int y) { return replacement.Lit(x, y); }), 500);
}

// No ink leaves the box, however long the text: lines wrap (inside a word when it alone is too
// wide) and the size shrinks until the lines fit.
TEST_F(TextDrawing, LongTextsStayInsideTheirBox) {
    const glm::vec2 box{300.0f, 80.0f};
    const int boxLeft = static_cast<int>((kWidth - box.x) / 2), boxRight = boxLeft + static_cast<int>(box.x);
    const int boxTop = static_cast<int>((kHeight - box.y) / 2), boxBottom = boxTop + static_cast<int>(box.y);
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"sentence", "Your connection is slow: the pictures of the portal are still on their way, please wait"},
        {"one long word", "https://tickets.example.com/season/2027/home-games"},
        {"right to left",
         "\u05D4\u05D7\u05D9\u05D1\u05D5\u05E8 \u05E9\u05DC\u05DA \u05D0\u05D9\u05D8\u05D9 "
         "\u05D4\u05EA\u05DE\u05D5\u05E0\u05D5\u05EA \u05E2\u05D3\u05D9\u05D9\u05DF "
         "\u05D1\u05D3\u05E8\u05DA \u05D0\u05E0\u05D0 \u05D4\u05DE\u05EA\u05DF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ink ink = Draw(c.text, box, 40);
        const int inside = ink.Count([&](int x, int y) {
            return ink.Lit(x, y) && x >= boxLeft && x < boxRight && y >= boxTop && y < boxBottom;
        });
        const int outside = ink.Count([&](int x, int y) {
            return ink.Lit(x, y) && (x < boxLeft - 1 || x > boxRight || y < boxTop - 1 || y > boxBottom);
        });
        EXPECT_GT(inside, 400);
        EXPECT_EQ(outside, 0);
    }
}

}  // namespace
}  // namespace kestro::test
