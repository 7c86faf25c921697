#pragma once

#include "kestro/platform/json/field_note.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestro/net/server_communicator_generic.h"
#include "kestro/platform/engine/routine.h"

namespace kestro {

struct Entry {
    std::string Key;
    std::string Value;

    template <class F>
    void Fields(F& f) {
        f("Key", Key, "entry key");
        f("Value", Value, "entry value");
    }
};

// One found checkpoint.
struct checkpointMin {
    std::string name;
    std::int64_t timestamp = 0;

    template <class F>
    void Fields(F& f) {
        f("name", name, "name of a found checkpoint");
        f("timestamp", timestamp, "when it was found");
    }
};

struct UserCheckpointProgress {
    std::vector<checkpointMin> checkpoints;

    template <class F>
    void Fields(F& f) {
        f("checkpoints", checkpoints, "the checkpoints found, in order");
    }
};

struct UserProfileDataModel {
    std::vector<kestro::Entry> Entry;
    // Empty when the profile carries no progress record.
    std::optional<UserCheckpointProgress> UserProgress;

    template <class F>
    void Fields(F& f) {
        f("Entry", Entry, platform::json::Unread("the profile's entries as key and value pairs"));
        f("UserProgress", UserProgress, "the hunt progress; recording a found checkpoint appends to it in memory only");
    }
};

// The user's profile, fetched with the sign-on ticket, its in-memory checkpoint progress, the
// profile write and the signed score request. The ticket is a secret: it goes into request
// headers only, never into a log line.
class UserProfileDataFetcher : public ServerCommunicatorGeneric<UserProfileDataFetcher, UserProfileDataModel> {
public:
    std::string username;
    std::string email;
    std::string ombrixId;
    std::string firstName;
    std::string lastName;
    std::string ssoTicket;
    // The same record as Model.
    UserProfileDataModel& model = Model;

    void OnEnable() override;

    // Appends to the in-memory progress; does nothing while the profile has no progress record.
    void PostCheckpointToUserProfile(const std::string& name, std::int64_t timestamp);

    // Writes jsonString to the profile endpoint. Start it on this component.
    engine::Routine Post(std::string jsonString);

    // Sends the signed score request; returns at once. Needs the signing_key setting.
    void PostDataToServer(const std::string& input);

private:
    engine::Routine SendScore(std::string url, std::string body);

    HeaderMap header_;
    bool activated_ = false;
};

}  // namespace kestro
