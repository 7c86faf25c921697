#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/scenario.h"

namespace kestro::host {

// What the author picked on the page for the next launch.
struct LaunchChoices {
    int width = 540;
    int height = 960;
    std::string experience;  // "portal" or "hunt"; empty: as the source says
    std::string clip;        // the hunt's camera clip below the content folder (it loops); empty: the source's; "none"
    std::string locale;      // the launch key feature_locale ("fr-CA"); empty: the source's
};

// The scenario a preview launches: a scenario file as it is, or for a content folder the portal
// (or the hunt, when only it is there) on the folder's camera.jpg. The author drives it, so it
// has no scripted events or shots and lasts until it quits or is relaunched.
std::optional<Scenario> PreviewScenario(const std::filesystem::path& source, const LaunchChoices& choices,
                                        std::string* error);

// The experiences the content holds a configuration for: "portal" and/or "hunt".
std::vector<std::string> Experiences(const std::filesystem::path& content);
// The video clips below the content folder, relative to it, sorted.
std::vector<std::string> CameraClips(const std::filesystem::path& content);

}  // namespace kestro::host
