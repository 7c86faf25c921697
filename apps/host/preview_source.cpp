#include "host/preview_source.h"

#include <algorithm>
#include <limits>

#include "kestro/platform/storage/files.h"

namespace kestro::host {
namespace {

constexpr const char* kPortalConfig = "portal/config.json";
constexpr const char* kProgramConfig = "program/config.json";

// Sets both launch keys together because they must agree: scene 1 goes with the portal's
// configuration and scene 2 with the program's. Every name but "portal" counts as the hunt, so
// callers check the name first.
void LaunchExperience(Scenario& scenario, const std::string& experience) {
    const bool portal = experience == "portal";
    scenario.launchKeys["scene_id"] = portal ? 1 : 2;
    scenario.launchKeys["kestro_config"] = std::string("${server}/") + (portal ? kPortalConfig : kProgramConfig);
}

}  // namespace

std::vector<std::string> Experiences(const std::filesystem::path& content) {
    std::vector<std::string> out;
    if (platform::FileExists(content / kPortalConfig)) out.push_back("portal");
    if (platform::FileExists(content / kProgramConfig)) out.push_back("hunt");
    return out;
}

std::vector<std::string> CameraClips(const std::filesystem::path& content) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(content, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto extension = it->path().extension().string();
        if (it->is_regular_file(ec) &&
            (extension == ".mp4" || extension == ".webm" || extension == ".mkv" || extension == ".mov"))
            out.push_back(it->path().lexically_relative(content).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<Scenario> PreviewScenario(const std::filesystem::path& source, const LaunchChoices& choices,
                                        std::string* error) {
    std::optional<Scenario> scenario;
    if (platform::DirectoryExists(source)) {
        const auto experiences = Experiences(source);
        if (experiences.empty()) {
            if (error) *error = source.string() + " holds neither " + kPortalConfig + " nor " + kProgramConfig;
            return std::nullopt;
        }
        scenario.emplace();
        scenario->content = std::filesystem::absolute(source).lexically_normal();
        scenario->launchKeys["feature_locale"] = "en-US";
        LaunchExperience(*scenario, experiences.front());
        if (platform::FileExists(scenario->content / "camera.jpg"))
            scenario->cameraPicture = scenario->content / "camera.jpg";
    } else {
        scenario = LoadScenario(source, error);
        if (!scenario) return std::nullopt;
    }
    if (!choices.experience.empty()) {
        const auto available = Experiences(scenario->content);
        if (std::find(available.begin(), available.end(), choices.experience) == available.end()) {
            if (error) *error = "the content has no " + choices.experience + " configuration";
            return std::nullopt;
        }
        LaunchExperience(*scenario, choices.experience);
    }
    if (choices.clip == "none") {
        scenario->cameraFeed.clear();
    } else if (!choices.clip.empty()) {
        const auto clips = CameraClips(scenario->content);
        if (std::find(clips.begin(), clips.end(), choices.clip) == clips.end()) {
            if (error) *error = "no clip " + choices.clip + " in the content folder";
            return std::nullopt;
        }
        scenario->cameraFeed = scenario->content / choices.clip;
        scenario->cameraFeedLoop = true;  // the author points the camera at it as long as they like
    }
    if (!choices.locale.empty()) scenario->launchKeys["feature_locale"] = choices.locale;
    scenario->screenWidth = choices.width;
    scenario->screenHeight = choices.height;
    scenario->events.clear();
    scenario->shots.clear();
    scenario->until = std::numeric_limits<double>::infinity();
    return scenario;
}

}  // namespace kestro::host
