#pragma once

#include <string>

#include "kestro/analytics/analytics_event_names.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/object.h"

namespace kestro::GamedayProgram {

// The hunt scene's twin of kestro::NativeAnalytics: reports reach the host unless "analyticsDebug"
// says otherwise, and reports about a resource are not made at all.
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
    // Makes no report and logs nothing; always true.
    bool TrackCustomWithResource(const std::string& typeMajor, const std::string& typeMinor,
                                 const std::string& resourceMajor, const std::string& resourceMinor);

    bool debug() const { return debug_; }

private:
    bool debug_ = true;
};

}  // namespace kestro::GamedayProgram
