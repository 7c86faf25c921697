// The live preview in a real headless browser: the portal tour clicked through the page.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "host/preview.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/render/gl_frame_renderer.h"
#include "kestro/platform/storage/files.h"
#include "scenario_runs.h"
#include "support/safety_deadline.h"
#include "support/test_world.h"
#include "webdriver.h"

namespace kestro::test {

namespace {

using namespace std::chrono_literals;
using scenario_runs::DifferentShare;
using scenario_runs::WaitFor;

std::shared_ptr<engine::Texture> Decode(const std::string& bytes) {
    return backends::graphics::DecodeImage({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

class PreviewPage : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (!backends::render::GlFrameRenderer::Create({}, &error))
            GTEST_SKIP() << "no OpenGL on this machine: " << error;
        host::PreviewOptions options;
        options.source = std::filesystem::path(KESTRO_SOURCE_DIR) / "scenarios" / "portal_tour.json";
        options.outDir = out_.path() / "out";
        preview_ = std::make_unique<host::Preview>(options);
        ASSERT_TRUE(preview_->Start(&error)) << error;
        browser_ = kestro::test::Browser::Open(out_.path() / "profile", &error);
        ASSERT_TRUE(browser_) << error;
        ASSERT_TRUE(browser_->Go(preview_->address())) << browser_->lastError();
    }

    std::string Log() {
        const auto text = browser_->Run("return document.getElementById('log').innerText");
        return text.is_string() ? text.get<std::string>() : "";
    }
    bool LogShows(const std::string& text, std::chrono::seconds limit = kSafetyDeadline) {
        return WaitFor([&] { return Log().find(text) != std::string::npos; }, limit);
    }
    bool Shown(const std::string& screen) { return LogShows("{\"alpha\":1,\"name\":\"" + screen + "\""); }
    // Picks the control from the page's list of controls on screen and presses it.
    bool Press(const std::string& control) {
        const bool listed = WaitFor(
            [&] {
                return browser_->Run("const s = document.getElementById('control'); s.value = '" + control +
                                     "'; return s.value === '" + control + "'") == true;
            },
            kSafetyDeadline);
        return listed && browser_->Click("#press");
    }
    std::shared_ptr<engine::Texture> DrawnFrame() {
        httplib::Client client("127.0.0.1", preview_->port());
        const auto res = client.Get("/frame.jpg");
        return res && res->status == 200 ? Decode(res->body) : nullptr;
    }
    // The drawn frame once it holds still (an opening or a fade has ended): two looks a quarter
    // of a second apart that hardly differ.
    std::shared_ptr<engine::Texture> StillFrame() {
        auto before = DrawnFrame();
        for (const auto end = std::chrono::steady_clock::now() + kSafetyDeadline;
             before && std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(250ms);
            auto now = DrawnFrame();
            if (!now || DifferentShare(*before, *now) < 0.01) return now;
            before = now;
        }
        return nullptr;
    }

    kestro::test::TempDir out_;
    std::unique_ptr<host::Preview> preview_;
    std::unique_ptr<kestro::test::Browser> browser_;
};

TEST_F(PreviewPage, ThePortalTourClickedThroughThePageDrawsTheDomeLogsEveryStepAndSavesTheSnapshot) {
    ASSERT_TRUE(LogShows("onboarding (splash, then instructions)")) << Log();
    const auto onboarding = DrawnFrame();
    ASSERT_TRUE(onboarding);
    EXPECT_EQ(onboarding->width(), 540);
    EXPECT_EQ(onboarding->height(), 960);

    ASSERT_TRUE(browser_->Click("#camera")) << browser_->lastError();  // stand where the tour stands: 1 m up
    // The button takes presses once the instructions are up.
    bool searching = false;
    for (const auto end = std::chrono::steady_clock::now() + kSafetyDeadline;
         !searching && std::chrono::steady_clock::now() < end;)
        searching = Press("NextButton") && LogShows("\"HintScreen\"", 3s);
    ASSERT_TRUE(searching) << Log();
    ASSERT_TRUE(browser_->Click("#planes"));
    ASSERT_TRUE(browser_->Run("document.getElementById('plane-count').value = 2; return true") == true);
    ASSERT_TRUE(browser_->Click("#planes"));
    ASSERT_TRUE(Shown("GeneratePortal")) << Log();
    ASSERT_TRUE(Press("OpenPortalButton"));
    ASSERT_TRUE(Shown("CaptureSection")) << Log();

    // Walk in with W held on the focused screen, a metre a second of the module's time (less of
    // the clock's on a busy machine), a second at a time until the screen shows the dome.
    const auto outside = StillFrame();  // the doorway has opened
    ASSERT_TRUE(outside);
    ASSERT_TRUE(browser_->Run("document.getElementById('screen').focus(); return true") == true);
    double walkedIn = 0.0;
    for (const auto end = std::chrono::steady_clock::now() + kSafetyDeadline;
         walkedIn < 0.4 && std::chrono::steady_clock::now() < end;) {
        ASSERT_TRUE(browser_->Act({{{"type", "key"},
                                    {"id", "keys"},
                                    {"actions",
                                     {{{"type", "keyDown"}, {"value", "w"}},
                                      {{"type", "pause"}, {"duration", 1000}},
                                      {{"type", "keyUp"}, {"value", "w"}}}}}}))
            << browser_->lastError();
        const auto now = DrawnFrame();
        ASSERT_TRUE(now);
        walkedIn = DifferentShare(*outside, *now);
    }
    // Outside, the doorway fills the middle of the screen with the camera picture around it;
    // inside, the dome is all around.
    ASSERT_GE(walkedIn, 0.4);
    // Touch the hotspot ahead: a press held a moment at the middle of the drawn screen.
    const auto screen = browser_->Reference("#screen");
    ASSERT_TRUE(browser_->Act({{{"type", "pointer"},
                                {"id", "mouse"},
                                {"parameters", {{"pointerType", "mouse"}}},
                                {"actions",
                                 {{{"type", "pointerMove"}, {"origin", screen}, {"x", 0}, {"y", 0}},
                                  {{"type", "pointerDown"}, {"button", 0}},
                                  {{"type", "pause"}, {"duration", 200}},
                                  {{"type", "pointerUp"}, {"button", 0}}}}}}))
        << browser_->lastError();
    ASSERT_TRUE(Shown("HotspotPanel")) << Log();
    ASSERT_TRUE(StillFrame());  // the panel's picture has faded in for the screenshot
    const std::string page = browser_->Screenshot();
    const auto shownOnPage = Decode(browser_->Screenshot("#screen"));
    const auto inside = DrawnFrame();

    ASSERT_TRUE(Press("CaptureButton"));
    ASSERT_TRUE(Shown("ShareScreen")) << Log();
    ASSERT_TRUE(Press("SaveButton"));
    ASSERT_TRUE(LogShows("\"album\":\"Augmented Reality\"")) << Log();

    // The frame inside the portal is the dome, not the onboarding, and the page shows frames.
    ASSERT_TRUE(inside && shownOnPage);
    EXPECT_GT(DifferentShare(*onboarding, *inside), 0.3);
    EXPECT_GT(shownOnPage->width(), 200);
    // Every step reached the module and was carried out.
    const std::string log = Log();
    for (const char* step :
         {"\"control\":\"NextButton\",\"outcome\":\"done\"", "\"action\":\"planes_changed\"",
          "\"control\":\"OpenPortalButton\",\"outcome\":\"done\"", "\"control\":\"SaveButton\",\"outcome\":\"done\"",
          "\"from\":\"page\"", "a hotspot is open"})
        EXPECT_NE(log.find(step), std::string::npos) << step;
    // The snapshot and its copy in the gallery are written and decode.
    const auto snapshot = backends::graphics::LoadImageFile(preview_->dataDir() / "screenshot.png");
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->width(), 540);
    int saved = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(preview_->dataDir() / "gallery"))
        if (entry.is_regular_file()) saved += backends::graphics::LoadImageFile(entry.path()) ? 1 : 0;
    EXPECT_EQ(saved, 1);

    ASSERT_FALSE(page.empty());
    const auto shot = std::filesystem::path(::testing::TempDir()) / "preview.png";
    const char* wanted = std::getenv("KESTRO_PREVIEW_SCREENSHOT");
    ASSERT_TRUE(platform::WriteFileAtomic(wanted ? wanted : shot, std::vector<std::uint8_t>(page.begin(), page.end())));
}

}  // namespace

}  // namespace kestro::test
