#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

namespace kestro::host {

// The scripted user and world actions, one type each.
struct PlanesChanged {
    int count = 0;  // the simulated AR service reports this many new planes
};
struct Hit {
    glm::vec3 position{0.0f};  // hit tests return this hit from now on
    glm::vec3 euler{0.0f};
    float distance = 1.0f;
};
struct Press {
    std::string control;  // the object whose button is pressed
};
struct Touch {
    glm::vec2 point{0.0f};  // screen pixels
    double holdFor = 0.1;   // seconds the pointer stays down
};
struct CameraMove {
    glm::vec3 position{0.0f};  // where the AR camera is put, and how it is turned
    glm::vec3 euler{0.0f};
};
struct MarkerFound {
    int slot = 0;
};
struct MarkerLost {
    int slot = 0;
};
struct BackKey {};
struct SetKey {
    std::string key;  // the host writes this launch key
    std::variant<std::string, int> value;
};
using Action = std::variant<PlanesChanged, Hit, Press, Touch, CameraMove, MarkerFound, MarkerLost, BackKey, SetKey>;

// The name an action has in a scenario file and the event log ("planes_changed", "touch").
const char* ActionName(const Action& action);

// One scripted action at a moment of the run.
struct ScenarioEvent {
    double at = 0.0;
    Action action;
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
    // recognised for real instead of by marker_found/marker_lost events. At its end the feed
    // stops on its last frame and every marker it found is lost, unless it loops.
    std::filesystem::path cameraFeed;
    bool cameraFeedLoop = false;
    std::map<std::string, ServerRule> server;
    // The module is not given the run's CA, so every HTTPS request fails verification.
    bool untrustedCa = false;
    std::vector<ScenarioEvent> events;
    // Times at which the rendered screen frame is written to frames/ (drawn runs only).
    std::vector<double> shots;
};

// Reads a scenario; relative paths are taken from the scenario file's folder. On failure the
// message names the field ("$.events[3].at: expected a number, got a string"), or the line
// and column of a syntax error; a content folder or camera file that does not exist is a
// failure too. What is read but cannot take effect (an unknown key, with the closest known
// one; a shot after `until`) is added to warnings.
std::optional<Scenario> LoadScenario(const std::filesystem::path& file, std::string* error,
                                     std::vector<std::string>* warnings = nullptr);

// Reads one action given live rather than at a time: an event's object without "at"
// ({"planes_changed": 1}); the message names the field ("$.hit.position: expected [x, y, z]").
std::optional<ScenarioEvent> ReadScenarioAction(const std::string& jsonText, std::string* error);

}  // namespace kestro::host
