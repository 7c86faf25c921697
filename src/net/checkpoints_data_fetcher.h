/*
 * Describes the checkpoints feed as plain records and names the endpoint it is fetched from. A
 * visitor passed to Fields receives each key with a reference to its member, so one listing serves
 * to fill the record. The fetcher adds only constants; ProgramFeedFetcher takes this class and the
 * data model as template arguments.
 */
#pragma once

#include "kestro/platform/json/field_note.h"

#include <cstdint>
#include <string>
#include <vector>

#include "kestro/net/program_feed.h"

namespace kestro {

// One checkpoint of the hunt; the feed lists them in hunt order.
struct checkpoint {
    int id = 0;
    std::string app_id;
    std::string name;
    std::string uuid;
    std::string marker_url;
    std::string clue_video;
    std::string clue_text;
    std::string icon;
    // A record without this key keeps 0, which is also the first checkpoint's place, so the two
    // cases look alike.
    int order_id = 0;
    std::string clue_type;
    std::int64_t timestamp = 0;

    template <class F>
    void Fields(F& f) {
        f("id", id, platform::json::Unread("record identifier"));
        f("app_id", app_id, platform::json::Unread("client identifier"));
        f("name", name, platform::json::Unread("checkpoint name"));
        f("uuid", uuid, platform::json::Unread("record identifier"));
        f("marker_url", marker_url, platform::json::Unread("marker picture of the checkpoint"));
        f("clue_video", clue_video, platform::json::Unread("clue clip"));
        f("clue_text", clue_text, "the hint shown while this checkpoint is the next one");
        f("icon", icon, "icon shown once the checkpoint is found; also its key in the image cache");
        f("order_id", order_id,
          "place in the hunt from 0; a scan is accepted only when it equals the next checkpoint's place");
        f("clue_type", clue_type, platform::json::Unread("kind of clue"));
        f("timestamp", timestamp, platform::json::Unread("a time stamp"));
    }
};

struct CheckpointsDataModel {
    std::vector<checkpoint> data;

    template <class F>
    void Fields(F& f) {
        f("data", data, "the checkpoints, in hunt order");
    }
};

class CheckpointsDataFetcher : public ProgramFeedFetcher<CheckpointsDataFetcher, CheckpointsDataModel> {
public:
    // A pointer to member, not an address: it selects a field of Endpoints, whose text comes from
    // whichever configuration document is loaded.
    static constexpr auto kEndpoint = &GamedayProgram::Endpoints::checkpointsServer;
    static constexpr const char* kLabel = "checkpoints fetcher";
};

}  // namespace kestro
