/*
 * Describes the onboarding feed, whose records carry picture addresses for the splash, the
 * instructions and the camera overlay. Fields hands each key and member to a visitor. Unlike the
 * marker and checkpoint fetchers, this one also declares its own Query, because its request
 * carries a language beside the client identifier.
 */
#pragma once

#include "kestro/platform/json/field_note.h"

#include <string>
#include <vector>

#include "kestro/net/program_feed.h"

namespace kestro {

// The onboarding images; the hunt uses the first record only.
struct onboarding {
    int id = 0;
    std::string app_id;
    std::string product_id;
    // The address itself acts as the switch: it starts empty, so a missing key hides the splash
    // just as an empty text does. The same holds for the other two pictures.
    std::string splash_image_url;
    // Carried along but noted as unread, as are the other two flags; clearing the address is what
    // hides a picture.
    bool splash_active = false;
    std::string instructions_image_url;
    bool instructions_active = false;
    std::string ghost_image_url;
    bool ghost_active = false;
    std::string uuid;

    template <class F>
    void Fields(F& f) {
        f("id", id, platform::json::Unread("record identifier"));
        f("app_id", app_id, platform::json::Unread("client identifier"));
        f("product_id", product_id, platform::json::Unread("product identifier"));
        f("splash_image_url", splash_image_url, "splash picture; empty hides the splash");
        f("splash_active", splash_active, platform::json::Unread("a switch for the splash"));
        f("instructions_image_url", instructions_image_url, "instructions picture; empty hides it");
        f("instructions_active", instructions_active, platform::json::Unread("a switch for the instructions"));
        f("ghost_image_url", ghost_image_url,
          "picture over the camera view while no marker is tracked; empty hides it");
        f("ghost_active", ghost_active, platform::json::Unread("a switch for that picture"));
        f("uuid", uuid, platform::json::Unread("record identifier"));
    }
};

struct OnboardingDataModel {
    // The order of records matters, since those after the first have no effect.
    std::vector<onboarding> data;

    template <class F>
    void Fields(F& f) {
        f("data", data, "onboarding records; only the first is used");
    }
};

class OnboardingFetcher : public ProgramFeedFetcher<OnboardingFetcher, OnboardingDataModel> {
public:
    static constexpr auto kEndpoint = &GamedayProgram::Endpoints::onboardingServer;
    static constexpr const char* kLabel = "onboarding fetcher";
    // The language too; the server expects the values as stored, so they are not escaped.
    static std::string Query();
};

}  // namespace kestro
