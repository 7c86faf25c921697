/*
 * Builds a small splash hierarchy, invokes ShowScreen once, then moves the clock to moments on
 * either side of each expected change. The same sequence runs for two build indices, which differ
 * in the camera line the log must contain.
 */
#include "kestro/shell/splash_screen.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/test_world.h"

namespace kestro::test {

namespace {

// A power of two is exact in binary, so adding up ticks brings no rounding drift near the times
// checked below.
constexpr double kDt = 1.0 / 64.0;

struct SplashCase {
    int buildIndex;
    const char* cameraLog;
};

// GoogleTest finds this by argument-dependent lookup and prints the camera line for a case instead
// of its raw bytes.
void PrintTo(const SplashCase& c, std::ostream* os) { *os << c.cameraLog; }

class SplashSequence : public ::testing::TestWithParam<SplashCase> {};

TEST_P(SplashSequence, FadesLoadingThenLogsCameraThenUncoversTheCamera) {
    const SplashCase c = GetParam();
    kestro::test::TestWorld world;
    SplashScreen* screen = nullptr;
    engine::Text* label = nullptr;
    world.engine().RegisterScene(c.buildIndex, "Scene", [&](engine::Scene& s) {
        auto& panel = s.CreateGameObject("Splash");
        panel.AttachComponent<engine::CanvasGroup>().alpha = 0.0f;
        auto& loading = s.CreateGameObject("Loading", &panel.transform());
        auto& loadingImage = loading.AttachComponent<engine::Image>();
        label = &s.CreateGameObject("Label", &loading.transform()).AttachComponent<engine::Text>();
        label->text = "Loading...";
        auto& splashImage = s.CreateGameObject("SplashImage", &panel.transform()).AttachComponent<engine::Image>();
        screen = &panel.AttachComponent<SplashScreen>();
        screen->loading = &loadingImage;
        screen->splash = &splashImage;
    });
    world.engine().LoadSceneNow(c.buildIndex);

    screen->ShowScreen.Invoke();
    EXPECT_EQ(world.log().Texts(), std::vector<std::string>{"<color=green>OnScreenShow</color>"});

    // Takes an absolute engine time and ticks only the difference, so the checks read as a
    // timeline: after tickTo(1.15), tickTo(1.25) runs about 0.1 s.
    const auto tickTo = [&](double time) { world.TickFor(time - world.engine().time(), kDt); };
    tickTo(1.15);
    EXPECT_FALSE(world.log().Contains(c.cameraLog));
    EXPECT_EQ(label->text, "Loading...");
    tickTo(1.25);
    EXPECT_TRUE(world.log().Contains(c.cameraLog));
    // The sum catches a repeated line as well as the other scene's line appearing beside the right
    // one.
    EXPECT_EQ(world.log().Count("CAMERA_FRONT") + world.log().Count("CAMERA_BACK"), 1);
    EXPECT_EQ(label->text, "");
    EXPECT_FLOAT_EQ(screen->loading->alpha(), 0.0f);

    tickTo(3.2);
    EXPECT_FLOAT_EQ(screen->splash->alpha(), 1.0f) << "the splash waits 2 s after the label clears";
    // Full at 3.2 and gone by 3.5, so the whole fade must fit in that 0.3 s.
    tickTo(3.5);
    EXPECT_FLOAT_EQ(screen->splash->alpha(), 0.0f);
    EXPECT_FLOAT_EQ(screen->screenCG->alpha, 1.0f);
}

// The camera line doubles as the test's name, so a new case needs a unique one made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenes, SplashSequence,
                         ::testing::Values(SplashCase{1, "CAMERA_FRONT"}, SplashCase{2, "CAMERA_BACK"}),
                         [](const auto& info) { return std::string(info.param.cameraLog); });

}  // namespace

}  // namespace kestro::test
