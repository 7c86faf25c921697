#pragma once

#include "kestro/platform/java/java_bridge.h"

namespace kestro::backends::desktop {

// In-process host: records every call in order. Classes exist once declared; a declared
// class has every method unless one is marked missing or throwing. The constructor is marked as
// the method "<init>", a static field under its own name. Objects it returns are named after
// their class and a number ("com.example.Intent#3"); an object result of a method is an
// "android.content.Intent", a static field the "android.app.Activity" "currentActivity".
class RecordingJavaHost : public platform::JavaBridge {
public:
    enum class CallKind { FindClass, NewObject, CallStatic, CallInstance, GetStaticField };
    struct Call {
        CallKind kind;
        std::string className;
        std::string method;             // or the field name
        std::vector<std::string> args;  // DescribeJavaValue of each argument
    };

    void DeclareClass(const std::string& className);
    // Every class exists from now on (the desktop host stands in for any host app).
    void DeclareAllClasses() { allClasses_ = true; }
    void MarkMethodMissing(const std::string& className, const std::string& method);
    void MarkMethodThrows(const std::string& className, const std::string& method, const std::string& exception);

    platform::JavaResult FindClass(const std::string& className) override;
    platform::JavaResult NewObject(const std::string& className) override;
    platform::JavaResult CallStatic(const std::string& className, const std::string& method,
                                    const std::vector<platform::JavaValue>& args,
                                    platform::JavaReturn returns) override;
    platform::JavaResult CallInstance(const platform::JavaObjectRef& object, const std::string& method,
                                      const std::vector<platform::JavaValue>& args,
                                      platform::JavaReturn returns) override;
    platform::JavaResult GetStaticField(const std::string& className, const std::string& field) override;

    const std::vector<Call>& calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // One line per call: "CallStatic com.x.A.getIntent(activity#1, \"page\")".
    std::vector<std::string> CallLines() const;

private:
    struct Failure {
        std::string className, method, error;
    };
    const Failure* FindFailure(const std::string& className, const std::string& method) const;
    platform::JavaResult Check(const std::string& className, const std::string& method);

    std::vector<std::string> classes_;
    bool allClasses_ = false;
    std::vector<Failure> failures_;
    std::vector<Call> calls_;
    std::uint64_t nextObject_ = 1;
};

}  // namespace kestro::backends::desktop
