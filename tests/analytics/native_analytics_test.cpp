/*
 * Checks both analytics variants against a recording Java host, which notes each bridge call as a
 * line of text instead of running Java. AnalyticsWorld prepares the platform and the debug flag,
 * Place starts one component and wipes the start-up traces, and Make sends the report whose calls
 * and log are then compared. Separate suites cover reports that reach the host, configurations
 * that keep them inside, and hosts that fail at a chosen step. The last tests cover the state
 * before the first frame and quitting through the dispatcher.
 */
#include "kestro/analytics/native_analytics.h"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>
#include <vector>

#include "analytics_cases.h"
#include "kestro/analytics/gameday_native_analytics.h"
#include "kestro/backends/desktop/recording_java_host.h"
#include "kestro/shell/deployment_defaults.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using Lines = std::vector<std::string>;

// What the recording host sees for each report made with the arguments of analytics_cases.h,
// given the analytics and dispatcher class names. Objects are numbered in the order made.
Lines RecordedCallsFor(Report report, const std::string& a, const std::string& d) {
    // The player class has no parameter because the class-name keys used in these tests change
    // only the analytics and dispatcher classes.
    const std::string activity = "GetStaticField " + std::string(DeploymentDefaults::kPlayerClass) + ".currentActivity";
    switch (report) {
        // Nothing is created before the intent here, so it is object 1. In the other reports the
        // analytics instance takes number 1 and the intent becomes #2.
        case Report::PageStart:
            return {activity,
                    "CallStatic " + a + ".getIntentForStartPageView(currentActivity, \"PORTAL\", \"LANDING\")",
                    "NewObject " + d, "CallInstance " + d + ".startIntent(android.content.Intent#1)"};
        case Report::PageEnd:
            return {"NewObject " + a, activity, "CallStatic " + a + ".getIntentForEndPageView(currentActivity)",
                    "NewObject " + d, "CallInstance " + d + ".startIntent(android.content.Intent#2)"};
        // The activity is read from a field of the player class, but the call on it is recorded
        // under android.app.Activity. A fault for startService has to be set on that name.
        case Report::TrackCustom:
            return {"NewObject " + a, activity,
                    "CallStatic " + a + ".getIntentForStartPageView(currentActivity, \"BUTTON_CLICK\", \"SHARE\")",
                    "CallInstance android.app.Activity.startService(android.content.Intent#2)"};
        // The intent is started on a second analytics instance, so the dispatcher name d plays no
        // part in this report.
        case Report::TrackCustomWithResource:
            return {"NewObject " + a, activity,
                    "CallStatic " + a +
                        ".getIntentForTrackCustomWithResource(currentActivity, \"V\", \"\", \"AR_PORTAL_VIDEO\", "
                        "\"https://cdn.example/clip.mp4\")",
                    "NewObject " + a, "CallInstance " + a + ".startIntent(android.content.Intent#2)"};
    }
    return {};
}

// An empty debugFlag leaves the key out of the store altogether, which is a case of its own:
// without the key NativeAnalytics keeps its reports inside, while the gameday variant sends them.
struct AnalyticsWorld {
    explicit AnalyticsWorld(std::optional<std::string> debugFlag, bool android = true) : world(Options(android)) {
        // Lets every class name resolve, including made-up ones such as org.venue.Analytics. Tests
        // about missing classes therefore cannot use this struct.
        world.java().DeclareAllClasses();
        if (debugFlag) world.store().SetString("analyticsDebug", *debugFlag);
    }

    // Static, because the constructor calls it to initialise world, before the object is complete.
    static kestro::test::TestWorld::Options Options(bool android) {
        kestro::test::TestWorld::Options options;
        options.android = android;
        return options;
    }

    // The tick makes the component read its keys, so they must be in the store beforehand. Log and
    // recorded calls are wiped afterwards, so a test sees only what its report causes.
    template <class Analytics>
    Analytics& Place() {
        Analytics* placed = nullptr;
        world.engine().RegisterScene(0, "Scene", [&](engine::Scene& s) {
            placed = &s.CreateGameObject("Analytics").AttachComponent<Analytics>();
        });
        world.engine().LoadSceneNow(0);
        world.Tick();
        world.log().Clear();
        world.java().ClearCalls();
        return *placed;
    }

    kestro::test::TestWorld world;
};

// Each TEST_P below runs once for each entry of ReportCases(), with a world of its own.
class RecordedReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(RecordedReport, NativeAnalyticsReachesTheHostWhenDebugIsOff) {
    AnalyticsWorld w("false");
    auto& analytics = w.Place<NativeAnalytics>();
    EXPECT_FALSE(analytics.debug());
    EXPECT_TRUE(Make(analytics, GetParam().report));
    EXPECT_EQ(w.world.java().CallLines(), RecordedCallsFor(GetParam().report, DeploymentDefaults::kAnalyticsClass,
                                                           DeploymentDefaults::kDispatcherClass));
    EXPECT_EQ(w.world.log().Texts(), GetParam().logWhenReached);
}

TEST_P(RecordedReport, GamedayVariantReachesTheHostWithoutTheKey) {
    AnalyticsWorld w(std::nullopt);
    auto& analytics = w.Place<GamedayProgram::NativeAnalytics>();
    EXPECT_TRUE(Make(analytics, GetParam().report));
    // The gameday variant accepts this report and returns true but does nothing with it, so the
    // general comparison below does not apply.
    if (GetParam().report == Report::TrackCustomWithResource) {
        EXPECT_TRUE(w.world.java().calls().empty());
        EXPECT_TRUE(w.world.log().Texts().empty()) << "not even the log line";
        return;
    }
    EXPECT_EQ(w.world.java().CallLines(),
              RecordedCallsFor(GetParam().report, DeploymentDefaults::kProgramAnalyticsClass,
                               DeploymentDefaults::kProgramDispatcherClass));
    EXPECT_EQ(w.world.log().Texts(), GetParam().logWhenReached);
}

TEST_P(RecordedReport, ClassNameKeysNameTheHostClasses) {
    // Besides allowing the class keys to take effect, this flag shows that spaces and upper case
    // do not stop it from being read as false.
    AnalyticsWorld w(" FALSE ");
    w.world.store().SetString("kestro_analytics_package", "org.venue.Analytics");
    w.world.store().SetString("kestro_dispatcher_package", "org.venue.Dispatcher");
    auto& analytics = w.Place<NativeAnalytics>();
    EXPECT_TRUE(Make(analytics, GetParam().report));
    EXPECT_EQ(w.world.java().CallLines(),
              RecordedCallsFor(GetParam().report, "org.venue.Analytics", "org.venue.Dispatcher"));
}

TEST_P(RecordedReport, UnreadableDebugFlagKeepsTheDefaultClassesAndReportsOn) {
    AnalyticsWorld w("yes");
    w.world.store().SetString("kestro_analytics_package", "org.venue.Analytics");
    w.world.store().SetString("kestro_dispatcher_package", "org.venue.Dispatcher");
    // Place clears the world's own log, so the start-up error needs a separate capture that is
    // opened first.
    engine::LogCapture start;
    auto& analytics = w.Place<NativeAnalytics>();
    ASSERT_EQ(start.Lines().size(), 1u);
    EXPECT_EQ(start.Lines()[0].level, engine::LogLevel::Error);
    // An unreadable flag also keeps the two stored class names from being used: the fields still
    // hold the deployment defaults, and the calls below go to those classes.
    EXPECT_EQ(analytics.AndroidNativeAnalyticsPackageName, DeploymentDefaults::kAnalyticsClass);
    EXPECT_EQ(analytics.KestroDispatcherClass, DeploymentDefaults::kDispatcherClass);

    EXPECT_TRUE(Make(analytics, GetParam().report));
    EXPECT_EQ(w.world.java().CallLines(), RecordedCallsFor(GetParam().report, DeploymentDefaults::kAnalyticsClass,
                                                           DeploymentDefaults::kDispatcherClass));
}

INSTANTIATE_TEST_SUITE_P(Reports, RecordedReport, ::testing::ValuesIn(ReportCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Configurations in which no report may reach the host: each report writes its first log
// line and nothing else.
struct KeptInside {
    const char* name;
    bool gameday;
    std::optional<std::string> debugFlag;
    bool android;
};

void PrintTo(const KeptInside& c, std::ostream* os) { *os << c.name; }

// The flag rows differ between the variants on purpose: without a key only NativeAnalytics stays
// inside, and with "yes" only the gameday variant does. Both off-Android rows use "false", which
// would send reports on Android, so the platform alone holds them back.
const KeptInside kKeptInside[] = {
    {"NativeWithoutKey", false, std::nullopt, true}, {"NativeDebugTrue", false, "True", true},
    {"NativeOffAndroid", false, "false", false},     {"GamedayDebugTrue", true, "tRUE", true},
    {"GamedayUnreadableFlag", true, "yes", true},    {"GamedayOffAndroid", true, "false", false},
};

class KeptInsideModule : public ::testing::TestWithParam<KeptInside> {};

TEST_P(KeptInsideModule, EveryReportOnlyLogs) {
    const KeptInside& k = GetParam();
    for (const auto& c : ReportCases()) {
        SCOPED_TRACE(c.name);
        // A new world for each report, so neither calls nor log lines carry over from the previous
        // one.
        AnalyticsWorld w(k.debugFlag, k.android);
        bool made = false;
        if (k.gameday) made = Make(w.Place<GamedayProgram::NativeAnalytics>(), c.report);
        else made = Make(w.Place<NativeAnalytics>(), c.report);
        EXPECT_TRUE(made);
        EXPECT_TRUE(w.world.java().calls().empty());
        // The gameday resource report is the exception to the one-line rule: it writes no line at
        // all.
        const bool silent = k.gameday && c.report == Report::TrackCustomWithResource;
        EXPECT_EQ(w.world.log().Texts(), silent ? Lines{} : Lines{c.logWhenReached.front()});
    }
}

INSTANTIATE_TEST_SUITE_P(Configurations, KeptInsideModule, ::testing::ValuesIn(kKeptInside),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NativeAnalytics, DebugBeforeStartDiffersBetweenTheVariants) {
    AnalyticsWorld w(std::nullopt);
    NativeAnalytics* portal = nullptr;
    GamedayProgram::NativeAnalytics* gameday = nullptr;
    w.world.engine().RegisterScene(0, "Scene", [&](engine::Scene& s) {
        portal = &s.CreateGameObject("Portal").AttachComponent<NativeAnalytics>();
        gameday = &s.CreateGameObject("Gameday").AttachComponent<GamedayProgram::NativeAnalytics>();
    });
    w.world.engine().LoadSceneNow(0);
    // No frame has run yet, so these are the values from before the flag is read. With no key the
    // first tick reverses both: NativeAnalytics goes from false to true and the gameday variant
    // from true to false.
    EXPECT_FALSE(portal->debug());
    EXPECT_TRUE(gameday->debug());
    // Loading the scene is enough to set each variant's Instance, and the two are kept apart
    // although the classes share a name.
    EXPECT_EQ(NativeAnalytics::Instance.get(), portal);
    EXPECT_EQ(GamedayProgram::NativeAnalytics::Instance.get(), gameday);
    w.world.Tick();
    EXPECT_TRUE(portal->debug()) << "no key: reports stay inside";
    EXPECT_FALSE(gameday->debug()) << "no key: reports reach the host";
}

// Unlike a log kept by the Java classes, the recording host notes a call even when it fails, so
// callsMade ends with the failing step. breakHost is a plain function pointer, so the lambdas in
// the table cannot capture anything.
struct HostFailure {
    const char* name;
    void (*breakHost)(backends::desktop::RecordingJavaHost&);
    Report report;
    Lines callsMade;
    std::string error;
};

void PrintTo(const HostFailure& c, std::ostream* os) { *os << c.name; }

// These must stay above kHostFailures: objects in one source file are initialised in the order
// they are defined, and the table builds its texts from both strings.
const std::string kA = DeploymentDefaults::kAnalyticsClass;
const std::string kP = DeploymentDefaults::kPlayerClass;

const HostFailure kHostFailures[] = {
    {"AnalyticsClassMissing",
     [](backends::desktop::RecordingJavaHost& h) {
         // Declares the player and dispatcher classes but not the analytics class, so the very
         // first step, creating the service, fails.
         h.DeclareClass(DeploymentDefaults::kPlayerClass);
         h.DeclareClass(DeploymentDefaults::kDispatcherClass);
     },
     Report::TrackCustom,
     {"NewObject " + kA},
     "[NativeAnalytics] new " + kA + " failed: ClassNotFoundException: " + kA},
    {"IntentMethodMissing",
     [](backends::desktop::RecordingJavaHost& h) {
         h.DeclareAllClasses();
         h.MarkMethodMissing(DeploymentDefaults::kAnalyticsClass, "getIntentForEndPageView");
     },
     Report::PageEnd,
     {"NewObject " + kA, "GetStaticField " + kP + ".currentActivity",
      "CallStatic " + kA + ".getIntentForEndPageView(currentActivity)"},
     "[NativeAnalytics] getIntentForEndPageView failed: NoSuchMethodError: getIntentForEndPageView"},
    {"ActivityFieldMissing",
     [](backends::desktop::RecordingJavaHost& h) {
         h.DeclareAllClasses();
         // The marker works for a field too: the name is looked up through GetStaticField, so the
         // error is a NoSuchFieldError and no intent is requested.
         h.MarkMethodMissing(DeploymentDefaults::kPlayerClass, "currentActivity");
     },
     Report::TrackCustomWithResource,
     {"NewObject " + kA, "GetStaticField " + kP + ".currentActivity"},
     "[NativeAnalytics] currentActivity failed: NoSuchFieldError: currentActivity"},
    {"StartServiceThrows",
     [](backends::desktop::RecordingJavaHost& h) {
         h.DeclareAllClasses();
         // The fault sits on the last step of TrackCustom, so the full list of calls is expected
         // although the report fails.
         h.MarkMethodThrows("android.app.Activity", "startService", "java.lang.SecurityException: not allowed");
     },
     Report::TrackCustom,
     {"NewObject " + kA, "GetStaticField " + kP + ".currentActivity",
      "CallStatic " + kA + ".getIntentForStartPageView(currentActivity, \"BUTTON_CLICK\", \"SHARE\")",
      "CallInstance android.app.Activity.startService(android.content.Intent#2)"},
     "[NativeAnalytics] startService failed: java.lang.SecurityException: not allowed"},
};

class FailingHost : public ::testing::TestWithParam<HostFailure> {};

TEST_P(FailingHost, EndsTheReportAtTheFailedStepWithALoggedError) {
    const HostFailure& f = GetParam();
    // Uses a bare TestWorld because AnalyticsWorld declares all classes up front, which would hide
    // the missing analytics class.
    kestro::test::TestWorld world;
    world.store().SetString("analyticsDebug", "false");
    // The host is broken before the scene loads, and its calls are not cleared after the tick. The
    // comparison with callsMade therefore also requires that starting the component makes no Java
    // call.
    f.breakHost(world.java());
    world.engine().RegisterScene(
        0, "Scene", [](engine::Scene& s) { s.CreateGameObject("Analytics").AttachComponent<NativeAnalytics>(); });
    world.engine().LoadSceneNow(0);
    world.Tick();
    world.log().Clear();

    EXPECT_FALSE(Make(*NativeAnalytics::Instance, f.report));
    EXPECT_EQ(world.java().CallLines(), f.callsMade);
    ASSERT_FALSE(world.log().Lines().empty());
    EXPECT_EQ(world.log().Lines().back().level, engine::LogLevel::Error);
    // The error has to be the last line: the report's ordinary lines may come before it, but
    // nothing may follow the failure.
    EXPECT_EQ(world.log().Lines().back().text, f.error);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailingHost, ::testing::ValuesIn(kHostFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuitThroughHostDispatcher, CallsQuitOnAFreshInstanceOfTheNamedDispatcher) {
    AnalyticsWorld w("false");
    w.world.store().SetString("kestro_dispatcher_package", "org.venue.Dispatcher");
    // Starts the component so that the stored dispatcher name is read; the quit function then uses
    // that name rather than the default.
    w.Place<NativeAnalytics>();
    EXPECT_TRUE(QuitThroughHostDispatcher());
    EXPECT_EQ(w.world.java().CallLines(),
              (Lines{"NewObject org.venue.Dispatcher", "CallInstance org.venue.Dispatcher.quitKestroActivity()"}));

    // The second half reuses the same component with the quit method gone, so the call has to
    // return false and log an error as its last line.
    w.world.java().ClearCalls();
    w.world.java().MarkMethodMissing("org.venue.Dispatcher", "quitKestroActivity");
    EXPECT_FALSE(QuitThroughHostDispatcher());
    EXPECT_EQ(w.world.log().Lines().back().level, engine::LogLevel::Error);
}

TEST(QuitThroughHostDispatcher, WithoutNativeAnalyticsReportsAnError) {
    AnalyticsWorld w("false");
    // A gameday component does not stand in for NativeAnalytics: quitting needs the latter, and
    // without it the function logs one error and makes no Java call.
    w.Place<GamedayProgram::NativeAnalytics>();
    EXPECT_FALSE(QuitThroughHostDispatcher());
    EXPECT_TRUE(w.world.java().calls().empty());
    ASSERT_EQ(w.world.log().Lines().size(), 1u);
    EXPECT_EQ(w.world.log().Lines()[0].level, engine::LogLevel::Error);
}

}  // namespace

}  // namespace kestro::test
