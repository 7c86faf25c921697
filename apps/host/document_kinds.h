#pragma once

#include <string>
#include <type_traits>

#include "kestro/net/checkpoints_data_fetcher.h"
#include "kestro/net/marker_data_fetcher.h"
#include "kestro/net/onboarding_fetcher.h"
#include "kestro/net/player_data_fetcher.h"
#include "kestro/net/program_config_model.h"
#include "kestro/net/user_profile_data_fetcher.h"
#include "kestro/portal/document/config_model.h"

namespace kestro::host {

// The document kinds the host's tools know, each with the record the module maps it onto.
inline constexpr const char* kDocumentKinds[] = {"portal",     "program", "checkpoints", "markers",
                                                 "onboarding", "players", "profile"};

// "portal, program, ..."
std::string DocumentKindList();

// Calls visit(std::type_identity<Model>{}) with the record of that kind; false for an unknown kind.
template <class Visit>
bool VisitDocumentKind(const std::string& kind, Visit&& visit) {
    if (kind == "portal") visit(std::type_identity<Portal::ConfigModel>{});
    else if (kind == "program") visit(std::type_identity<GamedayProgram::ConfigModel>{});
    else if (kind == "checkpoints") visit(std::type_identity<CheckpointsDataModel>{});
    else if (kind == "markers") visit(std::type_identity<MarkerDataModel>{});
    else if (kind == "onboarding") visit(std::type_identity<OnboardingDataModel>{});
    else if (kind == "players") visit(std::type_identity<PlayerDataModel>{});
    else if (kind == "profile") visit(std::type_identity<UserProfileDataModel>{});
    else return false;
    return true;
}

}  // namespace kestro::host
