#include "host/scenario.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace host {
namespace {

using nlohmann::json;

struct Reader {
    std::string* error;
    bool ok = true;

    bool Fail(const std::string& path, const std::string& what) {
        if (ok && error) *error = path + ": " + what;
        ok = false;
        return false;
    }
    bool Number(const json& j, const std::string& path, double& out) {
        if (!j.is_number()) return Fail(path, "expected a number");
        out = j.get<double>();
        return true;
    }
    bool Text(const json& j, const std::string& path, std::string& out) {
        if (!j.is_string()) return Fail(path, "expected a string");
        out = j.get<std::string>();
        return true;
    }
    bool Flag(const json& j, const std::string& path, bool& out) {
        if (!j.is_boolean()) return Fail(path, "expected true or false");
        out = j.get<bool>();
        return true;
    }
    bool Vec3(const json& j, const std::string& path, glm::vec3& out) {
        if (!j.is_array() || j.size() != 3) return Fail(path, "expected [x, y, z]");
        for (int i = 0; i < 3; ++i) {
            double v = 0;
            if (!Number(j[i], path + "[" + std::to_string(i) + "]", v)) return false;
            out[i] = static_cast<float>(v);
        }
        return true;
    }
};

const char* const kActions[] = {"planes_changed", "hit",         "press", "touch",   "camera",
                                "marker_found",   "marker_lost", "key",   "set_key"};

bool ReadEvent(const json& j, const std::string& path, ScenarioEvent& e, Reader& r) {
    if (!j.is_object()) return r.Fail(path, "expected an object");
    if (!j.contains("at")) return r.Fail(path, "missing \"at\"");
    if (!r.Number(j["at"], path + ".at", e.at)) return false;
    for (const char* action : kActions)
        if (j.contains(action)) {
            if (!e.action.empty()) return r.Fail(path, "more than one action");
            e.action = action;
        }
    if (e.action.empty()) return r.Fail(path, "no action (one of planes_changed, hit, press, touch, camera, marker_found, marker_lost, key, set_key)");
    const json& v = j[e.action];
    const std::string vp = path + "." + e.action;
    double number = 0;
    if (e.action == "planes_changed") {
        if (!r.Number(v, vp, number)) return false;
        e.count = static_cast<int>(number);
    } else if (e.action == "hit") {
        if (!v.is_object() || !v.contains("position")) return r.Fail(vp, "expected {\"position\": [x, y, z]}");
        if (!r.Vec3(v["position"], vp + ".position", e.position)) return false;
        if (v.contains("euler") && !r.Vec3(v["euler"], vp + ".euler", e.euler)) return false;
        if (v.contains("distance")) {
            if (!r.Number(v["distance"], vp + ".distance", number)) return false;
            e.distance = static_cast<float>(number);
        }
    } else if (e.action == "press") {
        if (!r.Text(v, vp, e.control)) return false;
    } else if (e.action == "touch") {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            return r.Fail(vp, "expected [x, y]");
        e.point = {v[0].get<float>(), v[1].get<float>()};
        e.holdFor = 0.1;
        if (j.contains("for") && !r.Number(j["for"], path + ".for", e.holdFor)) return false;
    } else if (e.action == "camera") {
        if (!v.is_object()) return r.Fail(vp, "expected {\"position\": [..], \"euler\": [..]}");
        if (v.contains("position") && !r.Vec3(v["position"], vp + ".position", e.position)) return false;
        if (v.contains("euler") && !r.Vec3(v["euler"], vp + ".euler", e.euler)) return false;
    } else if (e.action == "marker_found" || e.action == "marker_lost") {
        if (!r.Number(v, vp, number)) return false;
        e.slot = static_cast<int>(number);
    } else if (e.action == "key") {
        if (!r.Text(v, vp, e.key)) return false;
        if (e.key != "back") return r.Fail(vp, "only \"back\" is known");
    } else if (e.action == "set_key") {
        if (!v.is_object() || v.size() != 1) return r.Fail(vp, "expected {\"name\": value}");
        e.key = v.begin().key();
        if (v.begin()->is_string()) e.value = v.begin()->get<std::string>();
        else if (v.begin()->is_number_integer()) e.value = v.begin()->get<int>();
        else return r.Fail(vp + "." + e.key, "expected a text or an integer");
    }
    return true;
}

}  // namespace

std::optional<Scenario> LoadScenario(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    const json j = json::parse(text.str(), nullptr, false);
    Reader r{error};
    if (j.is_discarded() || !j.is_object()) {
        r.Fail("$", "not a JSON object");
        return std::nullopt;
    }
    Scenario s;
    s.file = std::filesystem::absolute(file);
    const auto base = s.file.parent_path();
    std::string path;
    if (!j.contains("content") || !r.Text(j["content"], "$.content", path)) {
        if (r.ok) r.Fail("$.content", "missing");
        return std::nullopt;
    }
    s.content = (base / path).lexically_normal();
    if (j.contains("launch_keys")) {
        const json& keys = j["launch_keys"];
        if (!keys.is_object()) r.Fail("$.launch_keys", "expected an object");
        for (auto it = keys.begin(); r.ok && it != keys.end(); ++it) {
            if (it->is_string()) s.launchKeys[it.key()] = it->get<std::string>();
            else if (it->is_number_integer()) s.launchKeys[it.key()] = it->get<int>();
            else r.Fail("$.launch_keys." + it.key(), "expected a text or an integer");
        }
    }
    if (j.contains("settings")) {
        const json& settings = j["settings"];
        if (!settings.is_object()) r.Fail("$.settings", "expected an object");
        for (auto it = settings.begin(); r.ok && it != settings.end(); ++it) {
            std::string value;
            if (r.Text(*it, "$.settings." + it.key(), value)) s.settings[it.key()] = value;
        }
    }
    if (r.ok && j.contains("screen")) {
        const json& screen = j["screen"];
        if (!screen.is_array() || screen.size() != 2 || !screen[0].is_number_integer() ||
            !screen[1].is_number_integer() || screen[0].get<int>() <= 0 || screen[1].get<int>() <= 0)
            r.Fail("$.screen", "expected [width, height] in pixels");
        else {
            s.screenWidth = screen[0].get<int>();
            s.screenHeight = screen[1].get<int>();
        }
    }
    if (r.ok && j.contains("fps") && r.Number(j["fps"], "$.fps", s.fps) && s.fps <= 0) r.Fail("$.fps", "must be above 0");
    if (r.ok && j.contains("until")) r.Number(j["until"], "$.until", s.until);
    if (r.ok && j.contains("camera_picture") && r.Text(j["camera_picture"], "$.camera_picture", path))
        s.cameraPicture = (base / path).lexically_normal();
    if (r.ok && j.contains("camera_feed") && r.Text(j["camera_feed"], "$.camera_feed", path))
        s.cameraFeed = (base / path).lexically_normal();
    if (r.ok && j.contains("server")) {
        const json& server = j["server"];
        if (!server.is_object()) r.Fail("$.server", "expected an object of paths");
        for (auto it = server.begin(); r.ok && it != server.end(); ++it) {
            ServerRule rule;
            double number = 0;
            const std::string p = "$.server." + it.key();
            if (!it->is_object()) {
                r.Fail(p, "expected {\"delay_ms\": .., \"status\": .., \"cut_off\": .., \"garbage\": .., "
                          "\"never_answer\": .., \"body_bytes\": ..}");
                break;
            }
            if (it->contains("delay_ms") && r.Number((*it)["delay_ms"], p + ".delay_ms", number))
                rule.delayMs = static_cast<int>(number);
            if (r.ok && it->contains("status") && r.Number((*it)["status"], p + ".status", number))
                rule.status = static_cast<int>(number);
            if (r.ok && it->contains("cut_off")) r.Flag((*it)["cut_off"], p + ".cut_off", rule.cutOff);
            if (r.ok && it->contains("garbage")) r.Flag((*it)["garbage"], p + ".garbage", rule.garbage);
            if (r.ok && it->contains("never_answer"))
                r.Flag((*it)["never_answer"], p + ".never_answer", rule.neverAnswer);
            if (r.ok && it->contains("body_bytes")) r.Number((*it)["body_bytes"], p + ".body_bytes", rule.bodyBytes);
            s.server[it.key()] = rule;
        }
    }
    if (r.ok && j.contains("untrusted_ca")) r.Flag(j["untrusted_ca"], "$.untrusted_ca", s.untrustedCa);
    if (r.ok && j.contains("events")) {
        const json& events = j["events"];
        if (!events.is_array()) r.Fail("$.events", "expected an array");
        for (std::size_t i = 0; r.ok && i < events.size(); ++i) {
            ScenarioEvent e;
            if (ReadEvent(events[i], "$.events[" + std::to_string(i) + "]", e, r)) s.events.push_back(e);
        }
    }
    if (r.ok && j.contains("shots")) {
        const json& shots = j["shots"];
        if (!shots.is_array()) r.Fail("$.shots", "expected a list of times in seconds");
        for (std::size_t i = 0; r.ok && i < shots.size(); ++i) {
            double at = 0;
            if (r.Number(shots[i], "$.shots[" + std::to_string(i) + "]", at)) s.shots.push_back(at);
        }
        std::sort(s.shots.begin(), s.shots.end());
    }
    if (!r.ok) return std::nullopt;
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const ScenarioEvent& a, const ScenarioEvent& b) { return a.at < b.at; });
    return s;
}

}  // namespace host
