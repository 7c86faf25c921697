#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/server_communicator_generic.h"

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
    int order_id = 0;
    std::string clue_type;
    std::int64_t timestamp = 0;

    template <class F>
    void Fields(F& f) {
        f("id", id);
        f("app_id", app_id);
        f("name", name);
        f("uuid", uuid);
        f("marker_url", marker_url);
        f("clue_video", clue_video);
        f("clue_text", clue_text);
        f("icon", icon);
        f("order_id", order_id);
        f("clue_type", clue_type);
        f("timestamp", timestamp);
    }
};

struct CheckpointsDataModel {
    std::vector<checkpoint> data;

    template <class F>
    void Fields(F& f) {
        f("data", data);
    }
};

class CheckpointsDataFetcher : public ServerCommunicatorGeneric<CheckpointsDataFetcher, CheckpointsDataModel> {
public:
    // The same record as Model.
    CheckpointsDataModel& model = Model;

    void OnEnable() override;

private:
    bool activated_ = false;
};
