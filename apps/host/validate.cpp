#include "host/validate.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "images/aspect_ratio.h"
#include "images/device_class.h"
#include "net/checkpoints_data_fetcher.h"
#include "net/marker_data_fetcher.h"
#include "net/onboarding_fetcher.h"
#include "net/player_data_fetcher.h"
#include "net/program_config_model.h"
#include "net/user_profile_data_fetcher.h"
#include "platform/engine/log.h"
#include "platform/json/json_record.h"
#include "platform/graphics/image_codec.h"
#include "platform/storage/files.h"
#include "platform/tracking/look_alike_markers.h"
#include "platform/tracking/trackability.h"
#include "portal/document/config_model.h"
#include "portal/document/ombrix_utility.h"
#include "portal/document/required_records.h"

namespace host {
namespace {

using Findings = std::vector<Finding>;

template <class Model>
bool MapInto(const std::string& text, Model& model, Findings& out) {
    const auto result = engine::json::FromJson(text, model);
    for (const auto& key : result.unknownKeys) out.push_back({false, key, "unknown key: the module ignores it"});
    // The module uses the rest of the document, but the author's value is lost: an error here.
    auto add = [&](const std::string& message) {
        const auto colon = message.find(": ");
        out.push_back({true, message.substr(0, colon), colon == std::string::npos ? message : message.substr(colon + 2)});
    };
    for (const auto& typeError : result.typeErrors) add(typeError);
    if (!result.ok) add(result.error);
    return result.ok;
}

void CheckVector(const std::optional<std::string>& text, const std::string& path, Findings& out, bool required) {
    if (!text) {
        if (required) out.push_back({true, path, "missing: the portal cannot be laid out without it"});
        return;
    }
    engine::LogCapture quiet;
    if (!OmbrixUtility::GetVector3FromString(*text))
        out.push_back({true, path, "\"" + *text + "\" is not three comma-separated numbers"});
}

void ValidatePortal(const std::string& text, Findings& out) {
    Portal::ConfigModel model;
    if (!MapInto(text, model, out)) return;
    if (auto missing = Portal::MissingRequiredRecord(model)) {
        out.push_back({true, "$." + *missing, "missing: the scene stays on its loading screen without it"});
        return;
    }
    const auto& p = *model.portal;
    CheckVector(p.hexParentScaleVector, "$.portal.hexParentScaleVector", out, true);
    CheckVector(p.hexParentRotationVector, "$.portal.hexParentRotationVector", out, true);
    CheckVector(p.hexParentPosition, "$.portal.hexParentPosition", out, true);
    CheckVector(p.skydomeScale, "$.portal.skydomeScale", out, true);
    CheckVector(p.skydomeRotation, "$.portal.skydomeRotation", out, true);

    const auto& hotspots = *p.hotspots;
    const float t = p.hotspotTreshold;
    if (!hotspots.empty() && t <= 0.0f)
        out.push_back({true, "$.portal.hotspotTreshold", "must be above 0, or no hotspot can ever be touched"});
    for (std::size_t i = 0; i < hotspots.size(); ++i) {
        const auto& h = hotspots[i];
        const std::string path = "$.portal.hotspots[" + std::to_string(i) + "]";
        if (h.u < 0.0f || h.u > 1.0f) out.push_back({true, path + ".u", "outside 0 to 1"});
        if (h.v < 0.0f || h.v > 1.0f) out.push_back({true, path + ".v", "outside 0 to 1"});
        CheckVector(h.scale, path + ".scale", out, false);
        const std::string type = h.contentType.value_or("");
        if (type == "image" && !h.imageURL) out.push_back({true, path + ".imageURL", "missing for an image hotspot"});
        if (type == "video" && !h.videoURL) out.push_back({true, path + ".videoURL", "missing for a video hotspot"});
        if (type == "website" && !h.websiteURL)
            out.push_back({true, path + ".websiteURL", "missing for a website hotspot"});
        if (type != "image" && type != "video" && type != "website")
            out.push_back({false, path + ".contentType", "not image, video or website: the panel opens empty"});
        for (std::size_t j = 0; j < i; ++j) {
            const auto& o = hotspots[j];
            if (std::abs(o.u - h.u) < 2 * t && std::abs(o.v - h.v) < 2 * t)
                out.push_back({false, path, "overlaps hotspot " + std::to_string(j) + ", which wins where both match"});
        }
    }

    // The distinct images the scene requests; each counts once.
    std::set<std::string> images;
    auto add = [&](const std::optional<std::string>& url) {
        if (url && !url->empty()) images.insert(*url);
    };
    add(p.sponsor->url);
    add(p.headline);
    add(p.generate);
    add(p.capture);
    add(p.portalDoor);
    add(p.skydomeImage);
    // Full-screen artwork is counted in the variant a 1080x1920 screen picks.
    const glm::vec2 ratio = AspectRatio::GetAspectRatio(1080, 1920);
    const std::string device = DeviceClassName(DeviceClassFor(ratio.x / ratio.y));
    for (const auto* screen : {&*p.splash, &*p.instructions})
        if (screen->parentUrl) images.insert(*screen->parentUrl + device + "." + screen->format.value_or(""));
    for (const auto& h : hotspots)
        if (h.contentType.value_or("") == "image") add(h.imageURL);
    const int distinct = static_cast<int>(images.size());
    if (p.totalNumberOfImages > distinct)
        out.push_back({true, "$.portal.totalNumberOfImages",
                       std::to_string(p.totalNumberOfImages) + " but the scene requests only " +
                           std::to_string(distinct) + " distinct images: loading would never end"});
    else if (p.totalNumberOfImages < distinct)
        out.push_back({false, "$.portal.totalNumberOfImages",
                       std::to_string(p.totalNumberOfImages) + " of " + std::to_string(distinct) +
                           " distinct images: loading ends before the rest arrive"});
}

void ValidateProgram(const std::string& text, Findings& out) {
    GamedayProgram::ConfigModel model;
    if (!MapInto(text, model, out)) return;
    const auto raw = nlohmann::json::parse(text);
    for (const char* key : {"global", "endpoints", "greenScreen"})
        if (!raw.contains(key)) out.push_back({true, std::string("$.") + key, "missing: the hunt relies on it"});
    if (raw.contains("greenScreen"))
        for (const char* key : {"players", "assets", "strings"})
            if (!raw["greenScreen"].contains(key))
                out.push_back({true, std::string("$.greenScreen.") + key, "missing: the language pickers rely on it"});
    const auto& e = model.endpoints;
    const std::pair<const char*, const std::string*> endpoints[] = {{"markerServer", &e.markerServer},
                                                                     {"onboardingServer", &e.onboardingServer},
                                                                     {"checkpointsServer", &e.checkpointsServer},
                                                                     {"ssoProfile", &e.ssoProfile},
                                                                     {"score", &e.score}};
    for (const auto& [name, value] : endpoints) {
        const std::string path = std::string("$.endpoints.") + name;
        if (value->empty()) out.push_back({false, path, "empty: that request cannot succeed"});
        else if (!value->starts_with("https://") && !value->starts_with("${server}"))
            out.push_back({false, path, "not an https:// address: that request cannot succeed"});
        else if (value->find('?') != std::string::npos)
            out.push_back({false, path, "has a query part; the module appends its own beginning with ?"});
    }
}

std::optional<std::filesystem::path> LocalPicture(const std::string& url, const std::filesystem::path& documentDir) {
    const std::string token = "${server}/";
    if (documentDir.empty() || !url.starts_with(token)) return std::nullopt;
    const std::string relative = url.substr(token.size());
    for (auto dir = std::filesystem::absolute(documentDir); !dir.empty(); dir = dir.parent_path()) {
        if (auto file = engine::ResolveInside(dir, relative); file && engine::FileExists(*file)) return file;
        if (dir == dir.parent_path()) break;
    }
    return std::nullopt;
}

// The picture on disk rated as advice (any picture that decodes is accepted); null when it is
// not on this disk or does not decode.
std::shared_ptr<const engine::Texture> RateMarker(const std::string& url, const std::string& path,
                                                  const std::filesystem::path& documentDir, Findings& out) {
    const auto file = LocalPicture(url, documentDir);
    if (!file) {
        out.push_back({false, path, "not rated for tracking: the picture is not on this disk"});
        return nullptr;
    }
    std::string error;
    std::shared_ptr<const engine::Texture> picture = engine::LoadImageFile(*file, &error);
    if (!picture) {
        out.push_back({true, path, "the picture does not decode: " + error});
        return nullptr;
    }
    const auto rating = engine::RateTrackability(*picture);
    const std::string text = "trackability " + std::to_string(rating.score) + "/5: " + rating.reason;
    out.push_back({false, path, text, rating.score >= 4});
    return picture;
}

void WarnOfLookAlikes(const std::vector<std::shared_ptr<const engine::Texture>>& pictures, Findings& out) {
    std::set<std::pair<std::size_t, std::size_t>> told;
    for (const auto& pair : engine::FindLookAlikeMarkers(pictures)) {
        const auto [first, second] = std::minmax(pair.shown, pair.found);
        if (!told.insert({first, second}).second) continue;
        out.push_back({false, "$.data[" + std::to_string(second) + "].marker_url",
                       "looks like the picture of $.data[" + std::to_string(first) +
                           "] to the recogniser: where one is shown the other can be found instead; give each "
                           "marker artwork of its own, not a crop or zoom of another"});
    }
}

void ValidateMarkers(const std::string& text, Findings& out, const std::filesystem::path& documentDir) {
    MarkerDataModel model;
    if (!MapInto(text, model, out)) return;
    std::set<std::string> names;
    std::vector<std::shared_ptr<const engine::Texture>> pictures;
    for (std::size_t i = 0; i < model.data.size(); ++i) {
        const auto& m = model.data[i];
        const std::string path = "$.data[" + std::to_string(i) + "]";
        if (m.marker_url.empty()) out.push_back({true, path + ".marker_url", "empty: the marker cannot be tracked"});
        pictures.push_back(m.marker_url.empty() ? nullptr : RateMarker(m.marker_url, path + ".marker_url", documentDir, out));
        if (m.marker_name.empty() || !engine::ResolveInside("/data", m.marker_name + ".jpg"))
            out.push_back({true, path + ".marker_name", "\"" + m.marker_name + "\" cannot name a file in the data directory"});
        else if (!names.insert(m.marker_name).second)
            out.push_back({false, path + ".marker_name", "shared with an earlier record: both use one file"});
        static const std::set<std::string> kinds{"VIDEO", "IMAGE", "CTA_WEBSITE", "MODEL"};
        if (!kinds.count(m.trackable_type))
            out.push_back({false, path + ".trackable_type", "\"" + m.trackable_type + "\" shows nothing when found"});
        if (m.trackable_type == "VIDEO" && m.ar_video_url.empty())
            out.push_back({true, path + ".ar_video_url", "empty for a VIDEO marker"});
        if (m.trackable_type == "IMAGE" && m.ar_image_url.empty())
            out.push_back({true, path + ".ar_image_url", "empty for an IMAGE marker"});
        if (m.trackable_type == "CTA_WEBSITE" && m.cta_website_url.empty())
            out.push_back({true, path + ".cta_website_url", "empty for a CTA_WEBSITE marker"});
    }
    WarnOfLookAlikes(pictures, out);
}

void ValidateCheckpoints(const std::string& text, Findings& out) {
    CheckpointsDataModel model;
    if (!MapInto(text, model, out)) return;
    for (std::size_t i = 0; i < model.data.size(); ++i)
        if (model.data[i].order_id != static_cast<int>(i))
            out.push_back({true, "$.data[" + std::to_string(i) + "].order_id",
                           "is " + std::to_string(model.data[i].order_id) + " at position " + std::to_string(i) +
                               ": that checkpoint can never be accepted"});
}

void ValidateOnboarding(const std::string& text, Findings& out) {
    OnboardingDataModel model;
    if (!MapInto(text, model, out)) return;
    if (model.data.empty()) out.push_back({true, "$.data", "empty: the onboarding screen has nothing to show"});
    else if (model.data.size() > 1) out.push_back({false, "$.data", "only the first record is used"});
}

}  // namespace

std::vector<Finding> ValidateText(const std::string& text, const std::string& kind, std::string* kindError,
                                  const std::filesystem::path& documentDir) {
    Findings out;
    if (kind == "portal") ValidatePortal(text, out);
    else if (kind == "program") ValidateProgram(text, out);
    else if (kind == "markers") ValidateMarkers(text, out, documentDir);
    else if (kind == "checkpoints") ValidateCheckpoints(text, out);
    else if (kind == "onboarding") ValidateOnboarding(text, out);
    else if (kind == "players") {
        PlayerDataModel model;
        MapInto(text, model, out);
    } else if (kind == "profile") {
        UserProfileDataModel model;
        MapInto(text, model, out);
    } else if (kindError) {
        *kindError = "unknown kind " + kind + " (portal, program, checkpoints, markers, onboarding, players, profile)";
    }
    return out;
}

int ValidateDocument(const std::filesystem::path& file, const std::string& kind, std::ostream& out) {
    std::string error;
    const auto text = engine::ReadTextFile(file, &error);
    if (!text) {
        out << error << "\n";
        return 2;
    }
    std::string kindError;
    const auto findings = ValidateText(*text, kind, &kindError, std::filesystem::absolute(file).parent_path());
    if (!kindError.empty()) {
        out << kindError << "\n";
        return 2;
    }
    int errors = 0;
    int warnings = 0;
    for (const auto& f : findings) {
        out << (f.error ? "error   " : f.info ? "info    " : "warning ") << f.path << ": " << f.message << "\n";
        errors += f.error ? 1 : 0;
        warnings += !f.error && !f.info ? 1 : 0;
    }
    out << file.string() << ": " << errors << " error(s), " << warnings << " warning(s); "
        << (errors ? "the module would not accept it" : "the module would accept it") << "\n";
    return errors ? 1 : 0;
}

}  // namespace host
