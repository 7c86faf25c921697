#pragma once

#include <string>
#include <vector>

#include "net/server_communicator_generic.h"

// One image marker and what it shows when found.
struct db_marker {
    int id = 0;
    std::string app_id;
    std::string product_id;
    std::string marker_name;
    std::string marker_url;
    std::string ar_video_url;
    std::string ar_model_url;
    std::string ar_image_url;
    std::string uuid;
    std::string cta_website_url;
    // "VIDEO", "IMAGE", "CTA_WEBSITE" or "MODEL"; anything else shows nothing.
    std::string trackable_type;
    bool is_ar = true;

    template <class F>
    void Fields(F& f) {
        f("id", id);
        f("app_id", app_id);
        f("product_id", product_id);
        f("marker_name", marker_name);
        f("marker_url", marker_url);
        f("ar_video_url", ar_video_url);
        f("ar_model_url", ar_model_url);
        f("ar_image_url", ar_image_url);
        f("uuid", uuid);
        f("cta_website_url", cta_website_url);
        f("trackable_type", trackable_type);
        f("is_ar", is_ar);
    }
};

struct MarkerDataModel {
    std::vector<db_marker> data;

    template <class F>
    void Fields(F& f) {
        f("data", data);
    }
};

class MarkerDataFetcher : public ServerCommunicatorGeneric<MarkerDataFetcher, MarkerDataModel> {
public:
    enum class TrackableType { Image = 0, Video = 1, Website = 2 };

    // The same record as Model.
    MarkerDataModel& model = Model;

    void OnEnable() override;

private:
    bool activated_ = false;
};
