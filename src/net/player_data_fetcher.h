/*
 * Reads the checkpoints feed a second time under a player's view of it. The record repeats the
 * first eight fields of checkpoint and leaves out order_id, clue_type and timestamp, so a player
 * has no place in the hunt.
 */
#pragma once

#include "kestro/platform/json/field_note.h"

#include <string>
#include <vector>

#include "kestro/net/program_feed.h"

namespace kestro {

// One player; the players feed is the checkpoints feed read through these fields.
struct player {
    int id = 0;
    std::string app_id;
    std::string name;
    std::string uuid;
    std::string marker_url;
    std::string clue_video;
    std::string clue_text;
    std::string icon;

    template <class F>
    void Fields(F& f) {
        f("id", id, "record identifier");
        f("app_id", app_id, "client identifier");
        f("name", name, "player name");
        f("uuid", uuid, "record identifier");
        f("marker_url", marker_url, "a marker picture");
        f("clue_video", clue_video, "a clue clip");
        f("clue_text", clue_text, "a clue text");
        f("icon", icon, "an icon");
    }
};

struct PlayerDataModel {
    std::vector<player> data;

    template <class F>
    void Fields(F& f) {
        f("data", data, platform::json::Unread("the players; fetched and kept"));
    }
};

class PlayerDataFetcher : public ProgramFeedFetcher<PlayerDataFetcher, PlayerDataModel> {
public:
    // The same member that CheckpointsDataFetcher names, so a new checkpointsServer address moves
    // both feeds together.
    static constexpr auto kEndpoint = &GamedayProgram::Endpoints::checkpointsServer;
    static constexpr const char* kLabel = "player fetcher";
};

}  // namespace kestro
