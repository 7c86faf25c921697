#pragma once

#include <string>
#include <vector>

#include "kestro/platform/java/java_bridge.h"

namespace kestro::embedding {

// Passes every call to the host's Java classes through, and notes when the module tells the
// host's dispatcher to quit: that is the other way the module hands control back.
class HostQuitWatch : public platform::JavaBridge {
public:
    explicit HostQuitWatch(platform::JavaBridge& host) : host_(host) {}

    bool quitCalled() const { return quitCalled_; }

    platform::JavaResult FindClass(const std::string& className) override { return host_.FindClass(className); }
    platform::JavaResult NewObject(const std::string& className) override { return host_.NewObject(className); }
    platform::JavaResult CallStatic(const std::string& className, const std::string& method,
                                    const std::vector<platform::JavaValue>& args,
                                    platform::JavaReturn returns) override {
        Note(method);
        return host_.CallStatic(className, method, args, returns);
    }
    platform::JavaResult CallInstance(const platform::JavaObjectRef& object, const std::string& method,
                                      const std::vector<platform::JavaValue>& args,
                                      platform::JavaReturn returns) override {
        Note(method);
        return host_.CallInstance(object, method, args, returns);
    }
    platform::JavaResult GetStaticField(const std::string& className, const std::string& field) override {
        return host_.GetStaticField(className, field);
    }

private:
    void Note(const std::string& method) { quitCalled_ = quitCalled_ || method == "quitKestroActivity"; }

    platform::JavaBridge& host_;
    bool quitCalled_ = false;
};

}  // namespace kestro::embedding
