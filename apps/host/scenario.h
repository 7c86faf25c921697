#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

namespace host {

// One scripted user or world action at a moment of the run.
struct ScenarioEvent {
    double at = 0.0;
    std::string action;  // planes_changed, hit, press, touch, camera, marker_found, marker_lost, key, set_key
    int count = 0;                    // planes_changed
    glm::vec3 position{0.0f};         // hit, camera
    glm::vec3 euler{0.0f};            // hit (rotation), camera
    float distance = 1.0f;            // hit
    std::string control;              // press
    glm::vec2 point{0.0f};            // touch
    double holdFor = 0.0;             // touch
    int slot = 0;                     // marker_found, marker_lost
    std::string key;                  // key ("back"), set_key (name)
    std::variant<std::monostate, std::string, int> value;  // set_key
};

// How the content server answers one path; faults combine with a delay and a status.
struct ServerRule {
    int delayMs = 0;
    int status = 0;            // 0: serve the file as it is
    bool cutOff = false;       // announce the whole length, send half the body, close
    bool garbage = false;      // random bytes of the file's length instead of the file
    bool neverAnswer = false;  // hold the connection open until the run ends
    double bodyBytes = 0;      // instead of the file: this many filler bytes, made while sent
};

// A scenario file: what the host serves, writes and does, and for how long.
struct Scenario {
    std::filesystem::path file;
    std::filesystem::path content;
    std::map<std::string, std::variant<std::string, int>> launchKeys;
    std::map<std::string, std::string> settings;
    int screenWidth = 1080;
    int screenHeight = 1920;
    double fps = 30.0;
    double until = 30.0;
    std::filesystem::path cameraPicture;
    // A video file or a folder of frames that the hunt's camera sees; markers in it are
    // recognised for real instead of by marker_found/marker_lost events.
    std::filesystem::path cameraFeed;
    std::map<std::string, ServerRule> server;
    // The module is not given the run's CA, so every HTTPS request fails verification.
    bool untrustedCa = false;
    std::vector<ScenarioEvent> events;
    // Times at which the rendered screen frame is written to frames/ (drawn runs only).
    std::vector<double> shots;
};

// Reads a scenario; relative paths are taken from the scenario file's folder. On failure the
// message names the field ("events[3].at: expected a number").
std::optional<Scenario> LoadScenario(const std::filesystem::path& file, std::string* error);

}  // namespace host
