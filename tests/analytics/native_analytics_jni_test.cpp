#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "analytics_cases.h"
#include "kestro/analytics/gameday_native_analytics.h"
#include "kestro/analytics/native_analytics.h"
#include "kestro/backends/java/jni_java_bridge.h"
#include "kestro/platform/engine/settings.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

constexpr const char* kHostLog = "com.kestro.testhost.HostLog";

// The stand-in host's record of each report made with the arguments of analytics_cases.h.
std::vector<std::string> HostCallsFor(Report report) {
    switch (report) {
        // PageStart gets its intent from a static call alone, so no "new AnalyticsService" comes
        // first as it does for the other reports.
        case Report::PageStart:
            return {"AnalyticsService.getIntentForStartPageView(PlayerActivity, PORTAL, LANDING)", "new Dispatcher",
                    "Dispatcher.startIntent(Intent(startPageView, PORTAL, LANDING))"};
        case Report::PageEnd:
            return {"new AnalyticsService", "AnalyticsService.getIntentForEndPageView(PlayerActivity)",
                    "new Dispatcher", "Dispatcher.startIntent(Intent(endPageView))"};
        // TrackCustom reuses the page-start intent with its own two texts and hands it to the
        // activity's startService, without a dispatcher.
        case Report::TrackCustom:
            return {"new AnalyticsService",
                    "AnalyticsService.getIntentForStartPageView(PlayerActivity, BUTTON_CLICK, SHARE)",
                    "PlayerActivity.startService(Intent(startPageView, BUTTON_CLICK, SHARE))"};
        // Two service instances are expected, one before the intent is requested and one to start
        // it. The empty second argument shows up as the bare ", ," in the text.
        case Report::TrackCustomWithResource:
            return {"new AnalyticsService",
                    "AnalyticsService.getIntentForTrackCustomWithResource(PlayerActivity, V, , AR_PORTAL_VIDEO, "
                    "https://cdn.example/clip.mp4)",
                    "new AnalyticsService",
                    "AnalyticsService.startIntent(Intent(trackCustomWithResource, V, , AR_PORTAL_VIDEO, "
                    "https://cdn.example/clip.mp4))"};
    }
    return {};
}

class JniAnalytics : public ::testing::Test {
protected:
    void SetUp() override {
        // This has to be an empty note before the bridge is taken; otherwise the fatal failure
        // ends SetUp and the test body does not run.
        ASSERT_EQ(world.platform().javaNote(), "");
        bridge = &world.platform().java();
        auto& settings = engine::Settings::Current();
        settings.Set(engine::setting::kPlayerClass, "com.kestro.testhost.PlayerActivity");
        // The plain and the program settings get the same host classes, so one HostCallsFor list
        // serves both variants.
        for (const char* name : {engine::setting::kAnalyticsClass, engine::setting::kProgramAnalyticsClass})
            settings.Set(name, "com.kestro.testhost.AnalyticsService");
        for (const char* name : {engine::setting::kDispatcherClass, engine::setting::kProgramDispatcherClass})
            settings.Set(name, "com.kestro.testhost.Dispatcher");
        ASSERT_TRUE(bridge->CallStatic(kHostLog, "clear", {}, platform::JavaReturn::Void));
    }

    // Runs before the fixture's members are destroyed, so the settings are cleared while the world
    // still exists.
    void TearDown() override { engine::Settings::Current().Clear(); }

    // Registers scene 0 afresh, loads it and ticks once, so the component has started and read its
    // keys by the time it is returned. Keys must therefore be stored before this call. The engine
    // log is emptied at the end, leaving only what the report itself writes; the host's record is
    // left alone.
    template <class Analytics>
    Analytics& Place() {
        Analytics* placed = nullptr;
        world.engine().RegisterScene(0, "Scene", [&](engine::Scene& s) {
            placed = &s.CreateGameObject("Analytics").AttachComponent<Analytics>();
        });
        world.engine().LoadSceneNow(0);
        world.Tick();
        world.log().Clear();
        return *placed;
    }

    // Splits the host's log at line breaks without clearing it. A result that holds no text gives
    // an empty list.
    std::vector<std::string> HostCalls() {
        const auto log = bridge->CallStatic(kHostLog, "log", {}, platform::JavaReturn::Object);
        std::vector<std::string> lines;
        if (const auto* text = std::get_if<std::string>(&log.value)) {
            std::istringstream in(*text);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
        return lines;
    }

    kestro::test::TestWorld world{{.javaClassPath = KESTRO_JAVA_CLASSES}};
    // Borrowed from the world's platform, so it is usable only while the world lives.
    platform::JavaBridge* bridge = nullptr;
};

TEST_F(JniAnalytics, EachReportReachesTheHostInOrderWhenDebugIsOff) {
    // The capital letter is deliberate input: the flag has to be read without regard to case.
    world.store().SetString("analyticsDebug", "False");
    for (const auto& c : ReportCases()) {
        SCOPED_TRACE(c.name);
        auto& analytics = Place<NativeAnalytics>();
        // Place does not touch the host's record, so without this the second case would still see
        // the first one's calls.
        ASSERT_TRUE(bridge->CallStatic(kHostLog, "clear", {}, platform::JavaReturn::Void));
        EXPECT_TRUE(Make(analytics, c.report));
        EXPECT_EQ(HostCalls(), HostCallsFor(c.report));
        EXPECT_EQ(world.log().Texts(), c.logWhenReached);
    }
}

TEST_F(JniAnalytics, DebugOnKeepsEveryReportInsideTheModule) {
    // Spaces around the word and upper case must still read as true.
    world.store().SetString("analyticsDebug", " TRUE ");
    for (const auto& c : ReportCases()) {
        SCOPED_TRACE(c.name);
        auto& analytics = Place<NativeAnalytics>();
        EXPECT_TRUE(Make(analytics, c.report));
        // Needs no clearing inside the loop: SetUp emptied the record, and any call from any case
        // would be an error here.
        EXPECT_TRUE(HostCalls().empty());
        EXPECT_EQ(world.log().Texts(), std::vector<std::string>{c.logWhenReached.front()});
    }
}

TEST_F(JniAnalytics, GamedayVariantReachesTheHostWithoutTheKeyButNeverReportsResources) {
    for (const auto& c : ReportCases()) {
        SCOPED_TRACE(c.name);
        auto& analytics = Place<GamedayProgram::NativeAnalytics>();
        ASSERT_TRUE(bridge->CallStatic(kHostLog, "clear", {}, platform::JavaReturn::Void));
        // The resource report returns true even though the checks below find no host call and no
        // log line, so success does not prove that the host was reached.
        EXPECT_TRUE(Make(analytics, c.report));
        if (c.report == Report::TrackCustomWithResource) {
            EXPECT_TRUE(HostCalls().empty());
            EXPECT_TRUE(world.log().Texts().empty());
        } else {
            EXPECT_EQ(HostCalls(), HostCallsFor(c.report));
            EXPECT_EQ(world.log().Texts(), c.logWhenReached);
        }
    }
}

TEST_F(JniAnalytics, UnreadableDebugFlagKeepsTheDefaultClassesAndReportsOn) {
    // "yes" is neither true nor false. The two class names below do not exist on the host, so if
    // they were taken over, the PageEnd at the end would fail instead of matching the normal
    // record.
    world.store().SetString("analyticsDebug", "yes");
    world.store().SetString("kestro_analytics_package", "com.kestro.testhost.NoSuchService");
    world.store().SetString("kestro_dispatcher_package", "com.kestro.testhost.NoSuchDispatcher");
    // Builds the scene by hand because Place would empty the log and with it the start-up error
    // checked below.
    world.engine().RegisterScene(
        0, "Scene", [](engine::Scene& s) { s.CreateGameObject("Analytics").AttachComponent<NativeAnalytics>(); });
    world.engine().LoadSceneNow(0);
    world.Tick();
    ASSERT_EQ(world.log().Lines().size(), 1u);
    EXPECT_EQ(world.log().Lines()[0].level, engine::LogLevel::Error);
    EXPECT_NE(world.log().Lines()[0].text.find("\"yes\""), std::string::npos) << world.log().Lines()[0].text;

    EXPECT_TRUE(NativeAnalytics::Instance->PageEnd("abc"));
    EXPECT_EQ(HostCalls(), HostCallsFor(Report::PageEnd));
}

TEST_F(JniAnalytics, QuitGoesThroughAFreshDispatcher) {
    // The returned reference is not needed: the quit function takes no component and relies on one
    // having been placed.
    Place<NativeAnalytics>();
    EXPECT_TRUE(QuitThroughHostDispatcher());
    EXPECT_EQ(HostCalls(), (std::vector<std::string>{"new Dispatcher", "Dispatcher.quitKestroActivity()"}));
}

// The record is written by the host classes themselves, so a step that fails before reaching them
// leaves no entry. A missing class thus gives an empty list, while a missing method on an existing
// class still shows the constructor.
struct HostFault {
    const char* name;
    const char* analyticsClass;
    Report report;
    std::vector<std::string> hostCalls;  // made before the failing step
    const char* errorPrefix;
};

TEST_F(JniAnalytics, AFailingHostCallEndsTheReportWithAnError) {
    const HostFault faults[] = {
        {"MissingClass",
         "com.kestro.testhost.NoSuchService",
         Report::TrackCustom,
         {},
         "[NativeAnalytics] new com.kestro.testhost.NoSuchService failed: java.lang.NoClassDefFoundError"},
        {"MissingMethod",
         "com.kestro.testhost.BrokenAnalyticsService",
         Report::PageEnd,
         {"new BrokenAnalyticsService"},
         "[NativeAnalytics] getIntentForEndPageView failed: java.lang.NoSuchMethodError"},
        {"HostThrows",
         "com.kestro.testhost.BrokenAnalyticsService",
         Report::PageStart,
         {},
         "[NativeAnalytics] getIntentForStartPageView failed: java.lang.IllegalStateException: "
         "analytics service unavailable"},
    };
    world.store().SetString("analyticsDebug", "false");
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        // Stored before Place, since the component reads the key when it starts. With a readable
        // flag this name replaces the one from the settings.
        world.store().SetString("kestro_analytics_package", f.analyticsClass);
        auto& analytics = Place<NativeAnalytics>();
        ASSERT_TRUE(bridge->CallStatic(kHostLog, "clear", {}, platform::JavaReturn::Void));
        const bool made = Make(analytics, f.report);
        // Make derives PageStart's result from whether the returned text is empty, while the other
        // reports return a bool directly; only those are required to give false.
        if (f.report != Report::PageStart) {
            EXPECT_FALSE(made);
        }
        EXPECT_EQ(HostCalls(), f.hostCalls);
        bool errorLogged = false;
        // rfind with position 0 can match only at the start, so this is a prefix test that leaves
        // the rest of the JVM's message open.
        for (const auto& line : world.log().Lines())
            errorLogged |= line.level == engine::LogLevel::Error && line.text.rfind(f.errorPrefix, 0) == 0;
        EXPECT_TRUE(errorLogged) << "no error line starting with " << f.errorPrefix;
        // In the TrackCustom and PageEnd rows the absent line shows that the report stopped before
        // handing over its intent; a successful PageStart does not write it either.
        EXPECT_FALSE(world.log().Contains("[NativeAnalytics] Staring Service"));
    }
}

}  // namespace

}  // namespace kestro::test
