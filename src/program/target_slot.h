#pragma once

#include <string>

#include "kestro/images/gameday_server_load_image.h"
#include "kestro/net/checkpoints_data_fetcher.h"
#include "kestro/platform/ar/image_tracking.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/media/video_player.h"

namespace kestro::GamedayProgram {

// One prepared image target of the hunt scene, with the content its marker record gave it.
// Its children by position: the video holder (which carries the slot's player, and whose own
// first child is the video surface), the parent of TrackableImage, and the model anchor.
class TargetSlot : public platform::ImageTargetController {
public:
    bool IsAR = true;
    std::string TrackableType;
    std::string Name;
    std::string WebsiteCTA;
    std::string ImageUrl;
    std::string ModelUrl;
    kestro::checkpoint Checkpoint;
    ServerLoadImage* TrackableImage = nullptr;

    // Null when the scene did not give the slot that child.
    engine::GameObject* videoHolder() const;
    platform::VideoPlayer* holderVideoPlayer() const;
    engine::RawImage* videoSurface() const;
    engine::Transform* modelAnchor() const;
};

}  // namespace kestro::GamedayProgram
