#pragma once

#include <string>
#include <vector>

#include "kestro/platform/java/java_bridge.h"

namespace kestro::embedding {

// Passes every call to the host's Java classes through, and notes when the module tells the
// host's dispatcher to quit: that is the other way the module hands control back.
class HostQuitWatch : public engine::JavaBridge {
public:
    explicit HostQuitWatch(engine::JavaBridge& host) : host_(host) {}

    bool quitCalled() const { return quitCalled_; }

    engine::JavaResult FindClass(const std::string& className) override { return host_.FindClass(className); }
    engine::JavaResult NewObject(const std::string& className) override { return host_.NewObject(className); }
    engine::JavaResult CallStatic(const std::string& className, const std::string& method,
                                  const std::vector<engine::JavaValue>& args, engine::JavaReturn returns) override {
        Note(method);
        return host_.CallStatic(className, method, args, returns);
    }
    engine::JavaResult CallInstance(const engine::JavaObjectRef& object, const std::string& method,
                                    const std::vector<engine::JavaValue>& args, engine::JavaReturn returns) override {
        Note(method);
        return host_.CallInstance(object, method, args, returns);
    }
    engine::JavaResult GetStaticField(const std::string& className, const std::string& field) override {
        return host_.GetStaticField(className, field);
    }

private:
    void Note(const std::string& method) { quitCalled_ = quitCalled_ || method == "quitKestroActivity"; }

    engine::JavaBridge& host_;
    bool quitCalled_ = false;
};

}  // namespace kestro::embedding
