/*
 * Answers Java calls inside the process with scripted results and keeps a record of them. Classes
 * are declared and members marked as failing first. Each call method then appends to calls_ before
 * it consults those declarations, so refused calls appear in the record as well. Check and
 * FindFailure turn the declarations into an error or a success, and successful object results draw
 * their number from the shared counter nextObject_. CallLines renders the record as text
 * afterwards.
 */
#include "kestro/backends/desktop/recording_java_host.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "kestro/platform/java/java_bridge.h"

namespace kestro::backends::desktop {

using platform::JavaResult;
using platform::JavaReturn;
using platform::JavaValue;

namespace {

constexpr const char* kActivityClass = "android.app.Activity";
constexpr const char* kIntentClass = "android.content.Intent";
// How the JVM names a constructor.
constexpr const char* kConstructor = "<init>";

// An object the recording host handed out: its class and a name that tells instances apart.
class RecordedObject : public platform::JavaObject {
public:
    // The class name matters beyond display: CallInstance reads it back through className() to
    // find the failures marked for that class.
    RecordedObject(std::string className, std::string name)
        : className_(std::move(className)), name_(std::move(name)) {}
    std::string className() const override { return className_; }
    std::string describe() const override { return name_; }

private:
    std::string className_;
    std::string name_;
};

JavaResult ErrorResult(std::string error) {
    JavaResult result;
    result.ok = false;
    result.error = std::move(error);
    return result;
}

// A marked member fails with its exception text, or as missing when it has none.
JavaResult Refused(const std::string& exception, std::string missing) {
    return ErrorResult(exception.empty() ? std::move(missing) : exception);
}

// Names the object with the counter's current value and then advances it, so a counter at 3 yields
// "android.content.Intent#3" and leaves 4. The counter is taken by reference because numbers run
// on across classes and are not restarted per class.
platform::JavaObjectRef Numbered(const std::string& className, std::uint64_t& counter) {
    return std::make_shared<RecordedObject>(className, className + "#" + std::to_string(counter++));
}

// Arguments are turned into text at the time of the call, so the record holds no references to the
// Java objects passed in.
std::vector<std::string> Described(const std::vector<JavaValue>& args) {
    std::vector<std::string> out;
    out.reserve(args.size());
    for (const auto& arg : args) out.push_back(platform::DescribeJavaValue(arg));
    return out;
}

const char* KindName(RecordingJavaHost::CallKind kind) {
    switch (kind) {
        case RecordingJavaHost::CallKind::FindClass: return "FindClass";
        case RecordingJavaHost::CallKind::NewObject: return "NewObject";
        case RecordingJavaHost::CallKind::CallStatic: return "CallStatic";
        case RecordingJavaHost::CallKind::CallInstance: return "CallInstance";
        case RecordingJavaHost::CallKind::GetStaticField: return "GetStaticField";
    }
    // Reached only for a value outside the enum. The switch has no default, which lets a compiler
    // warn when a new CallKind lacks a name.
    return "?";
}

}  // namespace

// Declaring a class twice has no further effect. The linear search keeps classes_ free of
// duplicates.
void RecordingJavaHost::DeclareClass(const std::string& className) {
    if (std::find(classes_.begin(), classes_.end(), className) == classes_.end()) classes_.push_back(className);
}

void RecordingJavaHost::MarkMethodMissing(const std::string& className, const std::string& method) {
    // The empty error text is what Refused reads as "missing". A mark made by MarkMethodThrows
    // with an empty exception therefore behaves the same way.
    failures_.push_back({className, method, {}});
}

void RecordingJavaHost::MarkMethodThrows(const std::string& className, const std::string& method,
                                         const std::string& exception) {
    failures_.push_back({className, method, exception});
}

// Returns a pointer into failures_, which the next mark may invalidate when the vector grows, so
// callers use it at once. Null means that the member was not marked.
const RecordingJavaHost::Failure* RecordingJavaHost::FindFailure(const std::string& className,
                                                                 const std::string& method) const {
    // The latest mark wins, so a test can turn a missing method into a throwing one.
    for (auto it = failures_.rbegin(); it != failures_.rend(); ++it)
        if (it->className == className && it->method == method) return &*it;
    return nullptr;
}

// The class is tested before the member, so a mark on an undeclared class still gives
// ClassNotFoundException. An empty method asks about the class alone. Marks keep working after
// DeclareAllClasses, which only widens the first test.
JavaResult RecordingJavaHost::Check(const std::string& className, const std::string& method) {
    const bool declared = allClasses_ || std::find(classes_.begin(), classes_.end(), className) != classes_.end();
    if (!declared) return ErrorResult("ClassNotFoundException: " + className);
    if (method.empty()) return {};
    if (const Failure* failure = FindFailure(className, method))
        return Refused(failure->error, "NoSuchMethodError: " + method);
    return {};
}

JavaResult RecordingJavaHost::FindClass(const std::string& className) {
    calls_.push_back({CallKind::FindClass, className, {}, {}});
    return Check(className, {});
}

JavaResult RecordingJavaHost::NewObject(const std::string& className) {
    calls_.push_back({CallKind::NewObject, className, {}, {}});
    auto result = Check(className, kConstructor);
    // A number is drawn only on success, so a refused constructor leaves no gap in the numbering.
    if (result) result.value = Numbered(className, nextObject_);
    return result;
}

JavaResult RecordingJavaHost::CallStatic(const std::string& className, const std::string& method,
                                         const std::vector<JavaValue>& args, JavaReturn returns) {
    calls_.push_back({CallKind::CallStatic, className, method, Described(args)});
    auto result = Check(className, method);
    // For other return kinds the result is a success whose value stays as JavaResult initialises
    // it.
    if (result && returns == JavaReturn::Object) result.value = Numbered(kIntentClass, nextObject_);
    return result;
}

JavaResult RecordingJavaHost::CallInstance(const platform::JavaObjectRef& object, const std::string& method,
                                           const std::vector<JavaValue>& args, JavaReturn returns) {
    // A call on null is recorded under the class name "null" and then refused, before marks are
    // looked up.
    const std::string className = object ? object->className() : "null";
    calls_.push_back({CallKind::CallInstance, className, method, Described(args)});
    if (!object) return ErrorResult("NullPointerException: cannot call " + method + " on null");
    // The object exists, so its class does: only the method can be missing or throw.
    if (const Failure* failure = FindFailure(className, method))
        return Refused(failure->error, "NoSuchMethodError: " + method);
    JavaResult result;
    if (returns == JavaReturn::Object) result.value = Numbered(kIntentClass, nextObject_);
    return result;
}

JavaResult RecordingJavaHost::GetStaticField(const std::string& className, const std::string& field) {
    calls_.push_back({CallKind::GetStaticField, className, field, {}});
    // Check gets no member name here, because it would report a marked field as NoSuchMethodError.
    // The field lookup follows separately with its own message.
    if (auto found = Check(className, {}); !found) return found;
    if (const Failure* failure = FindFailure(className, field))
        return Refused(failure->error, "NoSuchFieldError: " + field);
    JavaResult result;
    result.value = std::make_shared<RecordedObject>(kActivityClass, "currentActivity");
    return result;
}

// Builds the lines from the stored record without changing it. FindClass and NewObject show only
// the class, a static field adds ".name", and method calls add their arguments: "1" and "2" passed
// to f on class A give "CallStatic A.f(1, 2)".
std::vector<std::string> RecordingJavaHost::CallLines() const {
    std::vector<std::string> lines;
    lines.reserve(calls_.size());
    for (const auto& call : calls_) {
        std::string line = std::string(KindName(call.kind)) + " " + call.className;
        if (call.kind == CallKind::GetStaticField) line += "." + call.method;
        if (call.kind == CallKind::CallStatic || call.kind == CallKind::CallInstance) {
            line += "." + call.method + "(";
            for (std::size_t i = 0; i < call.args.size(); ++i) line += (i ? ", " : "") + call.args[i];
            line += ")";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace kestro::backends::desktop
