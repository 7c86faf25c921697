/*
 * Describes the markers feed: each record pairs a printed page to track with the content shown on
 * it. The visitor passed to Fields gets every key and its member, and the fetcher names the
 * endpoint. List order carries meaning, since target slots are filled from the front.
 */
#pragma once

#include "kestro/platform/json/field_note.h"

#include <string>
#include <vector>

#include "kestro/net/program_feed.h"

namespace kestro {

// One image marker and what it shows when found.
struct db_marker {
    int id = 0;
    std::string app_id;
    std::string product_id;
    // Names need to differ between records, because the name alone makes the file name: "lion" is
    // stored as lion.jpg, and a second "lion" would use the same file.
    std::string marker_name;
    std::string marker_url;
    // The trackable_type text decides which of the content addresses applies; the comparison is
    // exact, so "video" in lower case shows nothing.
    std::string ar_video_url;
    std::string ar_model_url;
    std::string ar_image_url;
    std::string uuid;
    std::string cta_website_url;
    // "VIDEO", "IMAGE", "CTA_WEBSITE" or "MODEL"; anything else shows nothing.
    std::string trackable_type;
    // Starts as true, so a record must say false explicitly to turn it off.
    bool is_ar = true;

    template <class F>
    void Fields(F& f) {
        f("id", id, platform::json::Unread("record identifier"));
        f("app_id", app_id, platform::json::Unread("client identifier"));
        f("product_id", product_id, platform::json::Unread("product identifier"));
        f("marker_name", marker_name,
          "name of the image target; the downloaded page is stored as NAME.jpg in the data directory");
        f("marker_url", marker_url, "the printed page's picture, downloaded and tracked");
        f("ar_video_url", ar_video_url, "VIDEO: the clip played on the page");
        f("ar_model_url", ar_model_url, "MODEL: the name of the 3D model shown (the module holds none)");
        f("ar_image_url", ar_image_url, "IMAGE: the picture shown on the page; downloaded when the list arrives");
        f("uuid", uuid, platform::json::Unread("record identifier"));
        f("cta_website_url", cta_website_url, "CTA_WEBSITE: the page opened when the marker is found");
        f("trackable_type", trackable_type,
          "\"VIDEO\", \"IMAGE\", \"CTA_WEBSITE\" or \"MODEL\", exactly; anything else shows nothing");
        f("is_ar", is_ar, "copied onto the image target; absent counts as true");
    }
};

struct MarkerDataModel {
    std::vector<db_marker> data;

    template <class F>
    void Fields(F& f) {
        f("data", data, "the markers; the first five are bound to the scene's five target slots");
    }
};

class MarkerDataFetcher : public ProgramFeedFetcher<MarkerDataFetcher, MarkerDataModel> {
public:
    // These numbers are separate from the feed's trackable_type, which is text and also admits
    // "MODEL".
    enum class TrackableType { Image = 0, Video = 1, Website = 2 };

    static constexpr auto kEndpoint = &GamedayProgram::Endpoints::markerServer;
    static constexpr const char* kLabel = "marker fetcher";
};

}  // namespace kestro
