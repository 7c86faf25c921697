#pragma once

#include <string>

namespace kestro {

// The event names both analytics bridges offer their callers; the bridges do not read them.
struct AnalyticsEventNames {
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
};

}  // namespace kestro
