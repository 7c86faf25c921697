/*
 * Checks a Java host that records each call made through it, and the text form of Java values in
 * which those records show their arguments. A test first declares classes and marks methods as
 * missing or throwing, then makes calls, and last compares the results and the recorded lines.
 * Objects returned by one call are passed to later ones, so their descriptions link the lines
 * together. Declarations, marks and records belong to one host, and each host test builds its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kestro/backends/desktop/recording_java_host.h"
#include "kestro/platform/java/java_bridge.h"

namespace kestro::test {

namespace {

using backends::desktop::RecordingJavaHost;
using platform::DescribeJavaValue;
using platform::JavaObject;
using platform::JavaObjectRef;
using platform::JavaResult;
using platform::JavaReturn;

// Its class name and its description differ on purpose: describing a value must give "Thing(7)",
// while a mark on one of its methods is found under "com.example.Thing".
class NamedObject : public JavaObject {
public:
    std::string className() const override { return "com.example.Thing"; }
    std::string describe() const override { return "Thing(7)"; }
};

// Gives the text that stands for a result's value when it is passed on as an argument in a
// recorded line.
std::string Described(const JavaResult& result) { return DescribeJavaValue(result.value); }

TEST(JavaValueTest, DescribesEachKindOfValue) {
    EXPECT_EQ(DescribeJavaValue(std::monostate{}), "null");
    EXPECT_EQ(DescribeJavaValue(std::string("page")), "\"page\"");
    // The quotes keep an empty string apart from null, which is written without them.
    EXPECT_EQ(DescribeJavaValue(std::string()), "\"\"");
    EXPECT_EQ(DescribeJavaValue(JavaObjectRef(std::make_shared<NamedObject>())), "Thing(7)");
    // An empty object reference is another variant alternative than std::monostate, yet both must
    // read as null.
    EXPECT_EQ(DescribeJavaValue(JavaObjectRef()), "null");
}

TEST(RecordingJavaHostTest, RecordsAnAnalyticsReportAndHandsOutNumberedObjects) {
    RecordingJavaHost host;
    host.DeclareClass("com.example.Player");
    host.DeclareClass("com.example.Analytics");
    host.DeclareClass("com.example.Dispatcher");

    const auto activity = host.GetStaticField("com.example.Player", "currentActivity");
    ASSERT_TRUE(activity);
    // The reference points into activity, which therefore has to stay alive while it is used.
    const auto& activityObject = std::get<JavaObjectRef>(activity.value);
    EXPECT_EQ(activityObject->className(), "android.app.Activity");
    // An object read from a static field is described by the field's name and uses up no number,
    // so the intent made next is #1.
    EXPECT_EQ(activityObject->describe(), "currentActivity");

    const auto intent = host.CallStatic("com.example.Analytics", "getIntentForStartPageView",
                                        {activity.value, std::string("AR_PORTAL"), std::string()}, JavaReturn::Object);
    ASSERT_TRUE(intent);
    EXPECT_EQ(std::get<JavaObjectRef>(intent.value)->className(), "android.content.Intent");
    EXPECT_EQ(Described(intent), "android.content.Intent#1");

    const auto dispatcher = host.NewObject("com.example.Dispatcher");
    ASSERT_TRUE(dispatcher);
    EXPECT_EQ(std::get<JavaObjectRef>(dispatcher.value)->className(), "com.example.Dispatcher");
    // Numbers run across classes: the intent took 1, so the first dispatcher is #2.
    EXPECT_EQ(Described(dispatcher), "com.example.Dispatcher#2");

    // The intent from the earlier call goes back in as an argument, and its line below must show
    // it as android.content.Intent#1. A successful void call holds std::monostate, so success is
    // told by the result itself and not by its value.
    const auto started = host.CallInstance(std::get<JavaObjectRef>(dispatcher.value), "startIntent", {intent.value},
                                           JavaReturn::Void);
    ASSERT_TRUE(started);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(started.value));
    EXPECT_TRUE(host.FindClass("com.example.Analytics"));

    // Lines come in call order, lookups with FindClass included, with strings quoted and objects
    // given by their descriptions.
    EXPECT_EQ(host.CallLines(),
              (std::vector<std::string>{
                  "GetStaticField com.example.Player.currentActivity",
                  "CallStatic com.example.Analytics.getIntentForStartPageView(currentActivity, \"AR_PORTAL\", \"\")",
                  "NewObject com.example.Dispatcher",
                  "CallInstance com.example.Dispatcher.startIntent(android.content.Intent#1)",
                  "FindClass com.example.Analytics",
              }));
    // Stops the test here if the count is off, since the next lines index into the list.
    ASSERT_EQ(host.calls().size(), 5u);
    EXPECT_EQ(host.calls()[1].kind, RecordingJavaHost::CallKind::CallStatic);
    EXPECT_EQ(host.calls()[1].args, (std::vector<std::string>{"currentActivity", "\"AR_PORTAL\"", "\"\""}));
    host.ClearCalls();
    EXPECT_TRUE(host.CallLines().empty());
}

TEST(RecordingJavaHostTest, FailuresCarryTheJavaErrorAndAreStillRecorded) {
    RecordingJavaHost host;
    host.DeclareClass("com.example.Analytics");
    host.MarkMethodMissing("com.example.Analytics", "getIntentForEndPageView");
    host.MarkMethodThrows("com.example.Analytics", "getIntentForStartPageView",
                          "java.lang.IllegalStateException: analytics service unavailable");
    // "<init>" is the JVM's name for a constructor, so this mark makes NewObject fail although the
    // class is declared.
    host.MarkMethodMissing("com.example.Analytics", "<init>");
    // The same kind of mark also hides a static field, but reading it reports NoSuchFieldError
    // instead of NoSuchMethodError.
    host.MarkMethodMissing("com.example.Analytics", "currentActivity");
    // An object's own class needs no declaring: only its methods can fail.
    const JavaObjectRef object = std::make_shared<NamedObject>();
    host.MarkMethodThrows("com.example.Thing", "startIntent", "java.lang.SecurityException: denied");

    // The calls run while this table is built, and a braced list is evaluated from left to right,
    // so the records follow the order of the rows.
    const std::pair<JavaResult, std::string> cases[] = {
        {host.FindClass("com.example.Missing"), "ClassNotFoundException: com.example.Missing"},
        {host.CallStatic("com.example.Missing", "run", {}, JavaReturn::Void),
         "ClassNotFoundException: com.example.Missing"},
        {host.GetStaticField("com.example.Missing", "currentActivity"), "ClassNotFoundException: com.example.Missing"},
        {host.CallStatic("com.example.Analytics", "getIntentForEndPageView", {}, JavaReturn::Object),
         "NoSuchMethodError: getIntentForEndPageView"},
        {host.CallStatic("com.example.Analytics", "getIntentForStartPageView", {}, JavaReturn::Object),
         "java.lang.IllegalStateException: analytics service unavailable"},
        {host.NewObject("com.example.Analytics"), "NoSuchMethodError: <init>"},
        {host.GetStaticField("com.example.Analytics", "currentActivity"), "NoSuchFieldError: currentActivity"},
        {host.CallInstance(object, "startIntent", {}, JavaReturn::Void), "java.lang.SecurityException: denied"},
        {host.CallInstance(nullptr, "startIntent", {}, JavaReturn::Void),
         "NullPointerException: cannot call startIntent on null"},
    };
    // A failed result must carry both the error text and an empty value, so no object from a
    // failed call can be mistaken for a real one.
    for (const auto& [result, error] : cases) {
        EXPECT_FALSE(result.ok) << error;
        EXPECT_EQ(result.error, error);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(result.value)) << error;
    }
    // One record per row shows that failed calls are kept too. The last row was called on a null
    // object, whose class is written as "null".
    EXPECT_EQ(host.calls().size(), std::size(cases));
    EXPECT_EQ(host.CallLines().back(), "CallInstance null.startIntent()");
}

TEST(RecordingJavaHostTest, DeclaringAllClassesStandsInForAnyHost) {
    RecordingJavaHost host;
    // A new host knows no classes, so even a plain construction fails until they are declared.
    EXPECT_FALSE(host.NewObject("com.venue.app.Dispatcher"));
    host.DeclareAllClasses();
    EXPECT_TRUE(host.NewObject("com.venue.app.Dispatcher"));
    // Marks on single methods must still win once all classes are declared.
    host.MarkMethodMissing("com.venue.app.Dispatcher", "quitKestroActivity");
    EXPECT_EQ(host.CallStatic("com.venue.app.Dispatcher", "quitKestroActivity", {}, JavaReturn::Void).error,
              "NoSuchMethodError: quitKestroActivity");
}

}  // namespace

}  // namespace kestro::test
