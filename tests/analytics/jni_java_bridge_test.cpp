/*
 * Runs the JNI bridge against a JVM that holds the test host's classes, checking text conversion,
 * overload choice, error reports and sharing of the JVM. The fixture makes a bridge before each
 * test body. The failure suite takes one bad call per case from a table, then makes a good call on
 * the same bridge to show that it still works.
 */
#include "kestro/backends/java/jni_java_bridge.h"
#include "kestro/backends/jvm/embedded_jvm.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>

#include "kestro/platform/engine/log.h"

namespace kestro::test {

namespace {

constexpr const char* kProbe = "com.kestro.testhost.Probe";

// A failed ASSERT in SetUp makes gtest skip the test body, so tests may use the bridge without
// checking it for null.
class JniBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        bridge = backends::jvm::MakeJniJavaBridge(KESTRO_JAVA_CLASSES, &error);
        ASSERT_TRUE(bridge) << error;
    }

    // Asks for an object return, so the caller must pick the alternative that fits: text arrives
    // as std::string, other objects as JavaObjectRef, and no value as monostate.
    platform::JavaResult Static(const char* className, const char* method, std::vector<platform::JavaValue> args = {}) {
        return bridge->CallStatic(className, method, args, platform::JavaReturn::Object);
    }

    std::unique_ptr<platform::JavaBridge> bridge;
};

TEST_F(JniBridgeTest, TextRoundTripsOutsideTheBasicPlane) {
    // The literal is split after \x9F because a hex escape swallows every hex digit that follows,
    // and the "e" is one. The text mixes UTF-8 sequences of one to four bytes; the four-byte one
    // matters most, since JNI's modified UTF-8 encodes it differently.
    const std::string text =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xF0\x9F\x98\x80 \xE2\x9C\x93";  // "Grüße 😀 ✓"
    const auto echoed = Static(kProbe, "echo", {text});
    ASSERT_TRUE(echoed) << echoed.error;
    EXPECT_EQ(std::get<std::string>(echoed.value), text);

    // Java counts UTF-16 units, so this single four-byte character has length 2. The number comes
    // back as an object reference, hence the comparison with describe().
    const auto length = Static(kProbe, "length", {std::string("\xF0\x9F\x98\x80")});
    ASSERT_TRUE(length) << length.error;
    EXPECT_EQ(std::get<platform::JavaObjectRef>(length.value)->describe(), "2") << "one surrogate pair";
}

TEST_F(JniBridgeTest, PicksTheMostSpecificOverloadAndPassesObjects) {
    const auto activity = bridge->GetStaticField("com.kestro.testhost.PlayerActivity", "currentActivity");
    ASSERT_TRUE(activity) << activity.error;
    const auto& object = std::get<platform::JavaObjectRef>(activity.value);
    EXPECT_EQ(object->className(), "com.kestro.testhost.PlayerActivity");
    EXPECT_EQ(object->describe(), "PlayerActivity");

    // A Java string is also an Object, so both overloads accept it and the narrower one has to
    // win; the activity fits only the object overload.
    EXPECT_EQ(std::get<std::string>(Static(kProbe, "kind", {std::string("x")}).value), "text");
    EXPECT_EQ(std::get<std::string>(Static(kProbe, "kind", {activity.value}).value), "object");
    // A successful call without a value is ok and holds monostate, so an empty value is not a sign
    // of failure.
    const auto nothing = Static(kProbe, "nothing");
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(nothing.value));
}

struct FailureCase {
    const char* name;
    std::function<platform::JavaResult(platform::JavaBridge&)> call;
    const char* errorContains;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Each errorContains is a fragment searched for in the error, so a row may pin the exception name
// alone. Missing classes are reported with slashes in the name, a missing constructor with dots.
const FailureCase kFailures[] = {
    {"FindMissingClass", [](platform::JavaBridge& b) { return b.FindClass("com.kestro.testhost.Missing"); },
     "NoClassDefFoundError: com/kestro/testhost/Missing"},
    {"NewObjectOfMissingClass", [](platform::JavaBridge& b) { return b.NewObject("com.kestro.testhost.Missing"); },
     "NoClassDefFoundError"},
    {"NewObjectWithoutPublicConstructor", [](platform::JavaBridge& b) { return b.NewObject(kProbe); },
     "NoSuchMethodException: com.kestro.testhost.Probe.<init>()"},
    {"StaticOnMissingClass",
     [](platform::JavaBridge& b) {
         return b.CallStatic("com.kestro.testhost.Missing", "log", {}, platform::JavaReturn::Object);
     },
     "NoClassDefFoundError"},
    {"MissingStaticMethod",
     [](platform::JavaBridge& b) {
         // An empty JavaValue still counts as an argument, which is why the expected text says
         // "with 1 argument".
         return b.CallStatic("com.kestro.testhost.BrokenAnalyticsService", "getIntentForEndPageView",
                             {platform::JavaValue{}}, platform::JavaReturn::Object);
     },
     "NoSuchMethodError: no static method getIntentForEndPageView with 1 argument"},
    {"WrongArgumentCount",
     [](platform::JavaBridge& b) {
         return b.CallStatic(kProbe, "echo", {std::string("a"), std::string("b")}, platform::JavaReturn::Object);
     },
     "NoSuchMethodError: no static method echo with 2 arguments"},
    {"InstanceMethodCalledStatically",
     [](platform::JavaBridge& b) {
         return b.CallStatic("com.kestro.testhost.Dispatcher", "quitKestroActivity", {}, platform::JavaReturn::Void);
     },
     "NoSuchMethodError"},
    {"MissingInstanceMethod",
     [](platform::JavaBridge& b) {
         // The dispatcher has to be created without error: std::get would throw on a failed
         // result, and the test allows one log line, which belongs to the call below.
         auto dispatcher = b.NewObject("com.kestro.testhost.Dispatcher");
         return b.CallInstance(std::get<platform::JavaObjectRef>(dispatcher.value), "startService",
                               {platform::JavaValue{}}, platform::JavaReturn::Void);
     },
     "NoSuchMethodError: no method startService with 1 argument"},
    {"NullTarget",
     [](platform::JavaBridge& b) { return b.CallInstance(nullptr, "startIntent", {}, platform::JavaReturn::Void); },
     "java.lang.NullPointerException"},
    {"MissingField",
     [](platform::JavaBridge& b) { return b.GetStaticField("com.kestro.testhost.PlayerActivity", "lastActivity"); },
     "NoSuchFieldException: lastActivity"},
    {"HostThrows",
     [](platform::JavaBridge& b) {
         return b.CallStatic("com.kestro.testhost.BrokenAnalyticsService", "getIntentForStartPageView",
                             {platform::JavaValue{}, std::string("a"), std::string("b")}, platform::JavaReturn::Object);
     },
     "java.lang.IllegalStateException: analytics service unavailable"},
};

// Takes WithParamInterface rather than TestWithParam, because JniBridgeTest already brings in the
// ::testing::Test base.
class JniBridgeFailure : public JniBridgeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(JniBridgeFailure, EndsTheCallWithALoggedErrorAndLeavesTheJvmUsable) {
    // Opened after SetUp, so the one line expected below comes from the failing call and not from
    // making the bridge.
    engine::LogCapture log;
    const auto result = GetParam().call(*bridge);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(GetParam().errorContains), std::string::npos) << result.error;
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
    EXPECT_NE(log.Lines()[0].text.find(result.error), std::string::npos) << log.Lines()[0].text;

    // JNI forbids most calls while a Java exception is pending, so a successful echo shows that
    // the failed call left none behind.
    const auto after = Static(kProbe, "echo", {std::string("still here")});
    ASSERT_TRUE(after) << after.error;
    EXPECT_EQ(std::get<std::string>(after.value), "still here");
}

INSTANTIATE_TEST_SUITE_P(Calls, JniBridgeFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JniBridgeTest, ASecondBridgeSharesTheJvmOnlyWithTheSameClassPath) {
    std::string error;
    auto same = backends::jvm::MakeJniJavaBridge(KESTRO_JAVA_CLASSES, &error);
    ASSERT_TRUE(same) << error;
    EXPECT_TRUE(same->FindClass(kProbe));
    // JNI supports one JVM per process, and its class path is set when it starts. A request for
    // another path therefore gets an empty pointer, and the error names the path already in use.
    EXPECT_FALSE(backends::jvm::MakeJniJavaBridge("/elsewhere", &error));
    EXPECT_NE(error.find(KESTRO_JAVA_CLASSES), std::string::npos) << error;
}

}  // namespace

}  // namespace kestro::test
