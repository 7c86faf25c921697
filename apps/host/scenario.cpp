#include "host/scenario.h"

#include <algorithm>
#include <cstdio>

#include "kestro/platform/json/json_record.h"
#include "kestro/platform/storage/files.h"

namespace kestro::host {
namespace {

using TextOrInteger = std::variant<std::string, int>;

// The file's own shape, mapped with the module's record rules; checked and turned into a
// Scenario below.
struct HitRecord {
    // Optional, so that ReadAction can tell a missing field from a given one: position is
    // required, while the angles and the distance have defaults.
    std::optional<std::vector<float>> position;
    std::optional<std::vector<float>> euler;
    std::optional<float> distance;
    template <class F>
    void Fields(F& f) {
        f("position", position);
        f("euler", euler);
        f("distance", distance);
    }
};

// Both parts may be left out, and a missing one becomes zero: a camera event with only a position
// also sets the angles to 0, 0, 0.
struct CameraRecord {
    std::optional<std::vector<float>> position;
    std::optional<std::vector<float>> euler;
    template <class F>
    void Fields(F& f) {
        f("position", position);
        f("euler", euler);
    }
};

// Each action has a field of its own, and ReadAction insists that exactly one is filled. `at` is
// optional here because a live action must not carry it while an event in a file must.
struct EventRecord {
    std::optional<double> at;
    std::optional<int> planes_changed;
    std::optional<HitRecord> hit;
    std::optional<std::string> press;
    std::optional<std::vector<float>> touch;
    // Read from the key "for", which is a reserved word in C++ and can't name a member. It matters
    // only beside a touch.
    std::optional<double> holdFor;
    std::optional<CameraRecord> camera;
    std::optional<int> marker_found;
    std::optional<int> marker_lost;
    std::optional<std::string> key;
    std::optional<std::map<std::string, TextOrInteger>> set_key;
    template <class F>
    void Fields(F& f) {
        f("at", at);
        f("planes_changed", planes_changed);
        f("hit", hit);
        f("press", press);
        f("touch", touch);
        f("for", holdFor);
        f("camera", camera);
        f("marker_found", marker_found);
        f("marker_lost", marker_lost);
        f("key", key);
        f("set_key", set_key);
    }
};

// A rule that leaves out a field keeps the value here, so an empty rule is all zeros and false.
struct ServerRuleRecord {
    int delay_ms = 0;
    int status = 0;
    bool cut_off = false;
    bool garbage = false;
    bool never_answer = false;
    double body_bytes = 0;
    template <class F>
    void Fields(F& f) {
        f("delay_ms", delay_ms);
        f("status", status);
        f("cut_off", cut_off);
        f("garbage", garbage);
        f("never_answer", never_answer);
        f("body_bytes", body_bytes);
    }
};

// The values given here are the defaults for keys the file leaves out: 30 frames per second and an
// end at 30 seconds. Fields without a natural default are optional and handled in LoadScenario.
struct ScenarioRecord {
    std::optional<std::string> content;
    std::map<std::string, TextOrInteger> launch_keys;
    std::map<std::string, std::string> settings;
    std::optional<std::vector<int>> screen;
    double fps = 30.0;
    double until = 30.0;
    std::optional<std::string> camera_picture;
    std::optional<std::string> camera_feed;
    bool camera_feed_loop = false;
    std::map<std::string, ServerRuleRecord> server;
    bool untrusted_ca = false;
    std::vector<EventRecord> events;
    std::vector<double> shots;
    template <class F>
    void Fields(F& f) {
        f("content", content);
        f("launch_keys", launch_keys);
        f("settings", settings);
        f("screen", screen);
        f("fps", fps);
        f("until", until);
        f("camera_picture", camera_picture);
        f("camera_feed", camera_feed);
        f("camera_feed_loop", camera_feed_loop);
        f("server", server);
        f("untrusted_ca", untrusted_ca);
        f("events", events);
        f("shots", shots);
    }
};

std::string FormatSeconds(double seconds) {
    char text[32];
    // %g drops trailing zeros, so 30.0 reads "30" and 2.5 reads "2.5".
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// Returns nothing in two cases: the field is absent, which leaves `error` alone, or it has the
// wrong length, which sets it. Callers that fall back to a default must therefore look at `error`
// afterwards.
std::optional<glm::vec3> Vec3(const std::optional<std::vector<float>>& v, const std::string& path, std::string& error) {
    if (!v) return std::nullopt;
    if (v->size() != 3) {
        error = path + ": expected [x, y, z]";
        return std::nullopt;
    }
    return glm::vec3((*v)[0], (*v)[1], (*v)[2]);
}

// The one action an event holds; empty with the reason in `error` when it holds none, more
// than one, or one that is malformed.
std::optional<Action> ReadAction(const EventRecord& r, const std::string& path, std::string& error) {
    std::vector<Action> actions;
    if (r.planes_changed) actions.push_back(PlanesChanged{*r.planes_changed});
    if (r.hit) {
        if (!r.hit->position) {
            error = path + ".hit: expected {\"position\": [x, y, z]}";
            return std::nullopt;
        }
        Hit hit;
        hit.position = Vec3(r.hit->position, path + ".hit.position", error).value_or(glm::vec3(0.0f));
        hit.euler = Vec3(r.hit->euler, path + ".hit.euler", error).value_or(glm::vec3(0.0f));
        hit.distance = r.hit->distance.value_or(1.0f);
        actions.push_back(hit);
    }
    if (r.press) actions.push_back(Press{*r.press});
    if (r.touch) {
        if (r.touch->size() != 2) {
            error = path + ".touch: expected [x, y]";
            return std::nullopt;
        }
        actions.push_back(Touch{{(*r.touch)[0], (*r.touch)[1]}, r.holdFor.value_or(0.1)});
    }
    if (r.camera) {
        CameraMove move;
        move.position = Vec3(r.camera->position, path + ".camera.position", error).value_or(glm::vec3(0.0f));
        move.euler = Vec3(r.camera->euler, path + ".camera.euler", error).value_or(glm::vec3(0.0f));
        actions.push_back(move);
    }
    if (r.marker_found) actions.push_back(MarkerFound{*r.marker_found});
    if (r.marker_lost) actions.push_back(MarkerLost{*r.marker_lost});
    if (r.key) {
        if (*r.key != "back") {
            error = path + ".key: only \"back\" is known";
            return std::nullopt;
        }
        actions.push_back(BackKey{});
    }
    if (r.set_key) {
        if (r.set_key->size() != 1) {
            error = path + ".set_key: expected {\"name\": value}";
            return std::nullopt;
        }
        actions.push_back(SetKey{r.set_key->begin()->first, r.set_key->begin()->second});
    }
    if (!error.empty()) return std::nullopt;
    if (actions.size() > 1) error = path + ": more than one action";
    if (actions.empty())
        error =
            path +
            ": no action (one of planes_changed, hit, press, touch, camera, marker_found, marker_lost, key, set_key)";
    if (!r.at) error = path + ": missing \"at\"";
    if (!error.empty()) return std::nullopt;
    return actions.front();
}

}  // namespace

// The names stand in the order of Action's alternatives, because the variant's index picks the
// name. The static_assert catches a different count but not a different order, so a reordered
// variant needs this list reordered too.
const char* ActionName(const Action& action) {
    static const char* const names[] = {"planes_changed", "hit",         "press", "touch",  "camera",
                                        "marker_found",   "marker_lost", "key",   "set_key"};
    static_assert(std::size(names) == std::variant_size_v<Action>);
    return names[action.index()];
}

std::optional<Scenario> LoadScenario(const std::filesystem::path& file, std::string* error,
                                     std::vector<std::string>* warnings) {
    std::string message;
    const auto fail = [&](std::string why) -> std::optional<Scenario> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    const auto text = platform::ReadTextFile(file, &message);
    if (!text) return fail("cannot read " + file.string());
    ScenarioRecord record;
    constexpr std::size_t kSuggestions = 100;
    const auto mapped = platform::json::FromJson(*text, record, {.suggestKeys = kSuggestions});
    if (!mapped) return fail(mapped.error);
    // The module keeps going past a value of the wrong type; a scenario is the author's own
    // file, so it stops here with the field's path.
    if (!mapped.typeErrors.empty()) return fail(mapped.typeErrors.front());
    if (warnings)
        for (std::size_t i = 0; i < mapped.unknownKeys.size(); ++i) {
            const std::string& closest = mapped.closestKeys[i];
            warnings->push_back(mapped.unknownKeys[i] + ": unknown key, ignored" +
                                (closest.empty() ? "" : " (did you mean \"" + closest + "\"?)"));
        }

    Scenario s;
    s.file = std::filesystem::absolute(file);
    const auto base = s.file.parent_path();
    const auto resolve = [&](const std::optional<std::string>& path) {
        return path ? (base / *path).lexically_normal() : std::filesystem::path();
    };
    if (!record.content) return fail("$.content: missing");
    s.content = resolve(record.content);
    s.launchKeys = record.launch_keys;
    s.settings = record.settings;
    if (record.screen) {
        const auto& screen = *record.screen;
        if (screen.size() != 2 || screen[0] <= 0 || screen[1] <= 0)
            return fail("$.screen: expected [width, height] in pixels");
        s.screenWidth = screen[0];
        s.screenHeight = screen[1];
    }
    if (record.fps <= 0) return fail("$.fps: must be above 0");
    s.fps = record.fps;
    s.until = record.until;
    s.cameraPicture = resolve(record.camera_picture);
    s.cameraFeed = resolve(record.camera_feed);
    s.cameraFeedLoop = record.camera_feed_loop;
    for (const auto& [path, rule] : record.server)
        s.server[path] = {rule.delay_ms, rule.status, rule.cut_off, rule.garbage, rule.never_answer, rule.body_bytes};
    s.untrustedCa = record.untrusted_ca;
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        auto action = ReadAction(record.events[i], "$.events[" + std::to_string(i) + "]", message);
        if (!action) return fail(message);
        s.events.push_back({*record.events[i].at, std::move(*action)});
    }
    s.shots = record.shots;
    std::sort(s.shots.begin(), s.shots.end());

    // What the run would serve or show must be there before it starts.
    const struct {
        const char* field;
        const std::filesystem::path& path;
        bool folder;
    } inputs[] = {{"$.content", s.content, true},
                  {"$.camera_picture", s.cameraPicture, false},
                  {"$.camera_feed", s.cameraFeed, false}};
    for (const auto& input : inputs) {
        if (input.path.empty()) continue;
        std::error_code ec;
        if (!std::filesystem::exists(input.path, ec))
            return fail(std::string(input.field) + ": no such file or folder: " + input.path.string());
        if (input.folder && !std::filesystem::is_directory(input.path, ec))
            return fail(std::string(input.field) + ": not a folder: " + input.path.string());
    }
    if (warnings)
        for (const double shot : s.shots)
            if (shot > s.until + 1e-9)
                warnings->push_back("$.shots: the shot at " + FormatSeconds(shot) +
                                    " s falls after the run ends (until " + FormatSeconds(s.until) +
                                    " s) and is never taken");
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const ScenarioEvent& a, const ScenarioEvent& b) { return a.at < b.at; });
    return s;
}

std::optional<ScenarioEvent> ReadScenarioAction(const std::string& jsonText, std::string* error) {
    const auto fail = [&](std::string why) -> std::optional<ScenarioEvent> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    EventRecord record;
    const auto mapped = platform::json::FromJson(jsonText, record);
    if (!mapped) return fail(mapped.error);
    if (!mapped.typeErrors.empty()) return fail(mapped.typeErrors.front());
    if (record.at) return fail("$.at: a live action happens now");
    record.at = 0.0;
    std::string message;
    auto action = ReadAction(record, "$", message);
    if (!action) return fail(message);
    return ScenarioEvent{0.0, std::move(*action)};
}

}  // namespace kestro::host
