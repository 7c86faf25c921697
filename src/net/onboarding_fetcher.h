#pragma once

#include <string>
#include <vector>

#include "net/server_communicator_generic.h"

// The onboarding images; the hunt uses the first record only.
struct onboarding {
    int id = 0;
    std::string app_id;
    std::string product_id;
    std::string splash_image_url;
    bool splash_active = false;
    std::string instructions_image_url;
    bool instructions_active = false;
    std::string ghost_image_url;
    bool ghost_active = false;
    std::string uuid;

    template <class F>
    void Fields(F& f) {
        f("id", id);
        f("app_id", app_id);
        f("product_id", product_id);
        f("splash_image_url", splash_image_url);
        f("splash_active", splash_active);
        f("instructions_image_url", instructions_image_url);
        f("instructions_active", instructions_active);
        f("ghost_image_url", ghost_image_url);
        f("ghost_active", ghost_active);
        f("uuid", uuid);
    }
};

struct OnboardingDataModel {
    std::vector<onboarding> data;

    template <class F>
    void Fields(F& f) {
        f("data", data);
    }
};

class OnboardingFetcher : public ServerCommunicatorGeneric<OnboardingFetcher, OnboardingDataModel> {
public:
    // The same record as Model.
    OnboardingDataModel& model = Model;

    void OnEnable() override;

private:
    bool activated_ = false;
};
