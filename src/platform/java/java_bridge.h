#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace kestro::platform {

// A Java object held across calls (an activity, an intent, a host class instance).
class JavaObject {
public:
    virtual ~JavaObject() = default;
    // The Java class name, dotted ("com.example.Intent").
    virtual std::string className() const = 0;
    // toString() of the object, for logs and records.
    virtual std::string describe() const = 0;
};

using JavaObjectRef = std::shared_ptr<JavaObject>;
// An argument or a result: nothing (null/void), a text, or an object.
using JavaValue = std::variant<std::monostate, std::string, JavaObjectRef>;

std::string DescribeJavaValue(const JavaValue& value);

struct JavaResult {
    bool ok = true;
    std::string error;  // "NoSuchMethodError: ...", "ClassNotFoundException: ...", the exception's text
    JavaValue value;
    explicit operator bool() const { return ok; }
};

enum class JavaReturn { Void, Object };

// The engine's bridge to the host's Java classes. Class names are dotted. A missing class or
// method, or an exception thrown in Java, ends the call with an error result (the pending Java
// exception cleared); nothing crashes.
class JavaBridge {
public:
    virtual ~JavaBridge() = default;
    virtual JavaResult FindClass(const std::string& className) = 0;
    // New instance through the public constructor without arguments.
    virtual JavaResult NewObject(const std::string& className) = 0;
    virtual JavaResult CallStatic(const std::string& className, const std::string& method,
                                  const std::vector<JavaValue>& args, JavaReturn returns) = 0;
    virtual JavaResult CallInstance(const JavaObjectRef& object, const std::string& method,
                                    const std::vector<JavaValue>& args, JavaReturn returns) = 0;
    virtual JavaResult GetStaticField(const std::string& className, const std::string& field) = 0;
};

}  // namespace kestro::platform
