#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kestro/images/gameday_server_load_image.h"
#include "kestro/net/marker_data_fetcher.h"
#include "kestro/net/onboarding_fetcher.h"
#include "kestro/platform/ar/image_tracking.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/object.h"
#include "kestro/platform/engine/routine.h"
#include "kestro/platform/engine/texture.h"
#include "kestro/platform/engine/worker_pool.h"
#include "kestro/platform/http/http_client.h"
#include "kestro/platform/java/java_bridge.h"
#include "kestro/platform/media/video_player.h"
#include "kestro/program/hunt_navigation.h"
#include "kestro/program/onboarding.h"
#include "kestro/program/target_slot.h"

namespace kestro {

// The hunt scene's controller: waits for the program configuration, then for the onboarding
// and marker feeds; feeds the onboarding screen and the ghost image, binds every marker record
// to its target slot and downloads its picture, starts the tracking, shows each found marker's
// content, and hands control back to the host on Back.
class Mediator : public engine::Component {
public:
    GamedayProgram::Onboarding* onboarding = nullptr;
    GamedayProgram::ServerLoadImage* ghostImage = nullptr;
    GamedayProgram::ServerLoadImage* banner = nullptr;
    platform::VideoPlayer* videoPlayer = nullptr;
    std::shared_ptr<engine::RenderTexture> rt;
    std::shared_ptr<engine::Texture> marker;
    platform::ARSession* arSession = nullptr;
    std::vector<GamedayProgram::TargetSlot*> imageTargetControllers;
    platform::ImageTrackerFrameFilter* imageTrackerFrameFilter = nullptr;
    platform::CameraDevice* videoCameraDevice = nullptr;
    // Takes Back first while one of its screens is over the camera view.
    HuntNavigation* navigation = nullptr;

    void OnEnable() override;
    void Update() override;

    // Marker pictures and targets.
    void SetImageTargets();
    // namedByPublicDocument: the marker feed came from a public address.
    void DownloadImageTarget(const std::string& url, bool namedByPublicDocument, const std::string& targetName,
                             GamedayProgram::TargetSlot& slot);
    void downloadImage(const std::string& url, bool namedByPublicDocument, const std::string& pathToSaveImage,
                       GamedayProgram::TargetSlot& slot);
    engine::Routine _downloadImage(std::shared_ptr<platform::HttpRequest> request, std::string path,
                                   engine::Ref<GamedayProgram::TargetSlot> slot);
    void saveImage(const std::string& path, const std::vector<std::uint8_t>& imageBytes,
                   GamedayProgram::TargetSlot& slot);
    std::optional<std::vector<std::uint8_t>> loadImage(const std::string& path);

    // Content of found and lost markers; `target` is the slot's object.
    void OnTrackingFound(engine::GameObject& target);
    void OnTrackingLost(engine::GameObject& target);

    void OnClickBack();
    void QuitKestro();
    platform::JavaResult GetCurrentActivity();

    static constexpr double kGhostFade = 0.2;
    static constexpr double kVideoSurfaceFade = 0.25;

private:
    // The end of saveImage, once a worker has written the file and decoded its picture.
    engine::Routine LoadWrittenTarget(std::shared_ptr<engine::WorkerJob<platform::WrittenTargetImage>> written,
                                      std::string path, engine::Ref<GamedayProgram::TargetSlot> slot);
    void OnConfigReady();
    void OnOnboardingFetched(const OnboardingDataModel& model);
    void OnMarkersFetched(const MarkerDataModel& model);
    void StartTracking();
    void ShowVideo(GamedayProgram::TargetSlot& slot);
    void ShowImage(GamedayProgram::TargetSlot& slot);
    void OpenWebsite(GamedayProgram::TargetSlot& slot);
    void ShowModel(GamedayProgram::TargetSlot& slot);
    void HideVideo(GamedayProgram::TargetSlot& slot);
    void WatchVideoStart(GamedayProgram::TargetSlot& slot);

    bool activated_ = false;
    std::set<const GamedayProgram::TargetSlot*> videoStartWatched_;
};

}  // namespace kestro
