#pragma once

#include <string>

#include "kestro/analytics/analytics_event_names.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/object.h"

namespace kestro {

// Reports page views and custom events to the host's analytics service through its Java
// classes; also names the host's dispatcher class through which both scenes quit.
// Host calls that fail are logged and reported back as false.
class NativeAnalytics : public engine::Component, public AnalyticsEventNames {
public:
    static inline engine::Ref<NativeAnalytics> Instance;

    NativeAnalytics();

    std::string AndroidNativeAnalyticsPackageName;
    std::string KestroDispatcherClass;

    void Awake() override;
    void Start() override;

    std::string PageStart(const std::string& resourceMajor, const std::string& resourceMinor);
    bool PageEnd(const std::string& key);
    bool TrackCustom(const std::string& typeMajor, const std::string& typeMinor);
    bool TrackCustomWithResource(const std::string& typeMajor, const std::string& typeMinor,
                                 const std::string& resourceMajor, const std::string& resourceMinor);

    bool debug() const { return debug_; }

private:
    bool debug_ = false;
};

// Makes a new instance of the dispatcher class named by NativeAnalytics.Instance and calls its
// "quitKestroActivity"; logs and returns false when that is not possible.
bool QuitThroughHostDispatcher();

}  // namespace kestro
