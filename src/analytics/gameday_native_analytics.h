#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace GamedayProgram {

// The hunt scene's twin of ::NativeAnalytics: reports reach the host unless "analyticsDebug"
// says otherwise, and reports about a resource are not made at all.
class NativeAnalytics : public engine::Component {
public:
    static inline engine::Ref<NativeAnalytics> Instance;

    NativeAnalytics();

    std::string AndroidNativeAnalyticsPackageName;
    std::string KestroDispatcherClass;

    std::string AR_FEATURE_NAME;
    std::string AR_GAME_LANDING = "AR_GAME_LANDING";
    std::string AR_GAME_LANDING_KEY;
    std::string AR_GAME_ONBOARDING = "AR_GAME_ONBOARDING";
    std::string AR_GAME_ONBOARDING_KEY;
    std::string AR_GAME_LOGIN = "AR_GAME_LOGIN";
    std::string AR_GAME_LOGIN_KEY;
    std::string STAR_GAME = "START_GAME";
    std::string BUTTON_CLICK = "BUTTON_CLICK";
    std::string AR_GAME_PLAY = "AR_GAME_PLAY";
    std::string AR_GAME_PLAY_KEY;
    std::string AR_GAME_SCORE = "AR_GAME_SCORE";
    std::string AR_GAME_SCORE_KEY;
    std::string AR_PLAY_AGAIN = "AR_PLAY_AGAIN";
    std::string LEAVE_GAME = "LEAVE_GAME";
    std::string OFFICIAL_RULES = "OFFICIAL_RULES";
    std::string SESSION_KEY;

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

}  // namespace GamedayProgram
