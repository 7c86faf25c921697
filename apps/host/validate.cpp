/*
 * Checks a JSON document the way the module would read it and lists findings, each tied to a path
 * in the document. ValidateDocument reads the file, settles the folders, prints the findings and
 * makes the exit code; ValidateText picks the check by kind. The checks for each kind map the text
 * into its model first and stop if that fails, since the later steps read the model. One Context
 * carries the shared findings list, media checker and marker ratings through them, and the media
 * checker adds its summary after the last check.
 */
#include "host/validate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "host/document_kinds.h"
#include "host/marker_ratings.h"
#include "host/packaged_content.h"
#include "host/validate_addresses.h"
#include "host/validate_media.h"
#include "kestro/images/aspect_ratio.h"
#include "kestro/images/device_class.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/json/json_record.h"
#include "kestro/platform/storage/files.h"
#include "kestro/portal/document/ombrix_utility.h"
#include "kestro/portal/document/requested_images.h"
#include "kestro/portal/document/required_records.h"

namespace kestro::host {
namespace {

using Findings = FindingList;

// What one document is checked with.
struct Context {
    // References only: the objects belong to ValidateText or its caller and must outlive the
    // context.
    Findings& out;
    MediaChecker& media;
    MarkerRatings& ratings;
};

// Past this many unknown keys a document is not a misspelling; the rest get no suggestion.
constexpr std::size_t kSuggestedKeys = 1000;

// Maps the text and files what the mapping complains of. The return value is result.ok alone, so
// type errors are reported here without stopping the caller by themselves.
template <class Model>
bool MapInto(const std::string& text, Model& model, Findings& out) {
    const auto result = platform::json::FromJson(text, model, {.suggestKeys = kSuggestedKeys});
    for (std::size_t i = 0; i < result.unknownKeys.size(); ++i) {
        // closestKeys runs parallel to unknownKeys, and an empty entry means there is nothing to
        // suggest.
        const std::string& closest = result.closestKeys[i];
        out.Warning(result.unknownKeys[i], "unknown key: the module ignores it" +
                                               (closest.empty() ? "" : "; did you mean \"" + closest + "\"?"));
    }
    // The module uses the rest of the document, but the author's value is lost: an error here.
    auto add = [&](const std::string& message) {
        // Splits a message at its first colon and space: "$.a.b: wrong type" becomes path $.a.b
        // and text "wrong type". Without a separator the whole message serves as both path and
        // text.
        const auto colon = message.find(": ");
        out.Error(message.substr(0, colon), colon == std::string::npos ? message : message.substr(colon + 2));
    };
    for (const auto& typeError : result.typeErrors) add(typeError);
    if (!result.ok) add(result.error);
    return result.ok;
}

// The required flag only decides whether absence is an error. Text that is present must parse in
// either case.
void CheckVector(const std::optional<std::string>& text, const std::string& path, Findings& out, bool required) {
    if (!text) {
        if (required) out.Error(path, "missing: the portal cannot be laid out without it");
        return;
    }
    engine::LogCapture quiet;
    if (!OmbrixUtility::GetVector3FromString(*text))
        out.Error(path, "\"" + *text + "\" is not three comma-separated numbers");
}

// A value of a fixed set that differs from one of them only in case gets that one suggested.
void CheckChoice(const std::string& value, std::initializer_list<const char*> known, const std::string& path,
                 const std::string& whenUnknown, Findings& out) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold for bytes above 127.
    const auto lower = [](std::string text) {
        for (auto& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return text;
    };
    std::string names;
    for (const char* each : known) {
        // An exact match ends the search silently, and a match without case ends it with a
        // suggestion. For "Video" the entry "image" fails both tests, then "video" is suggested.
        // The list of known names is thus complete only when nothing matched, which is the one
        // case that prints it.
        if (value == each) return;
        if (lower(value) == lower(each)) {
            out.Warning(path, "\"" + value + "\" " + whenUnknown + "; did you mean \"" + each + "\"?");
            return;
        }
        names += std::string(names.empty() ? "" : ", ") + each;
    }
    out.Warning(path, "\"" + value + "\" " + whenUnknown + " (known: " + names + ")");
}

void CheckPage(const std::string& url, const std::string& path, Findings& out) {
    // An empty address gives no finding, so a caller that needs one must report its absence
    // itself.
    if (url.empty()) return;
    // The refusal text is the finding; an empty one means the address is accepted.
    if (const std::string refusal = ModuleRefusal(url, AddressUse::Page, {}); !refusal.empty())
        out.Error(path, refusal);
}

// A document whose list the module reads from one key: an unknown key holding a list in its place
// leaves the list empty, which is worth more than an unknown-key warning.
void CheckListKey(const std::string& text, const char* listKey, const std::string& whatIsLost, Findings& out) {
    // Parsing without exceptions gives a discarded value for broken text. That is not an object,
    // so such text ends here quietly. A listKey that is present also ends the check, whatever its
    // value holds.
    const auto raw = nlohmann::json::parse(text, nullptr, false);
    if (!raw.is_object() || raw.contains(listKey)) return;
    bool told = false;
    // Each list under another key gets its own warning: with "data" expected, a document holding
    // only a list "items" is warned at $.items. With no list at all there is a single warning, at
    // $.data.
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        if (!it->is_array()) continue;
        out.Warning("$." + it.key(), "holds a list, but the module reads the list from \"" + std::string(listKey) +
                                         "\", which is absent: " + whatIsLost + "; did you mean \"" + listKey + "\"?");
        told = true;
    }
    if (!told) out.Warning(std::string("$.") + listKey, "missing: " + whatIsLost);
}

// One warning per hotspot that overlaps an earlier one, naming the earliest (it wins where both
// match). Hotspots are binned in squares of the match size: two in one bin always overlap, so a
// hotspot looks at nine bins, and in each at no more than its first few entries. That keeps the
// work linear even when thousands crowd together; only a crowd of more than that many in a
// neighbouring bin can hide an earlier overlap, and its hotspots are named among themselves.
void CheckOverlaps(const std::vector<Portal::hotspotComponent>& hotspots, float t, Findings& out) {
    constexpr std::size_t kLookedAtPerBin = 64;
    // Written as a negation so that NaN returns here too, as well as zero and negative values,
    // none of which could serve as a bin size.
    if (!(t > 0.0f)) return;
    // Two squares of half-width t overlap when their centres are less than 2t apart on both axes.
    // With t 0.05, centres at u 0.42 and 0.50 with equal v are 0.08 apart, under 0.1, so they
    // overlap.
    const double size = 2.0 * t;
    std::unordered_map<std::int64_t, std::vector<std::size_t>> bins;
    // Packs both bin numbers into one. Two bins can share a key only if their y numbers differ by
    // a million or more, and even then the distance test below decides each pair.
    auto key = [](std::int64_t x, std::int64_t y) { return x * 1'000'003 + y; };
    for (std::size_t i = 0; i < hotspots.size(); ++i) {
        const auto& h = hotspots[i];
        // These get errors of their own in ValidatePortal. They are not binned either, so no later
        // hotspot is said to overlap them.
        if (h.u < 0.0f || h.u > 1.0f || h.v < 0.0f || h.v > 1.0f) continue;
        // With size 0.1, u 0.37 falls in bin 3. A hotspot at 0.46 lies in bin 4 yet is only 0.09
        // away, which is why the neighbouring bins are searched as well.
        const auto x = static_cast<std::int64_t>(std::floor(h.u / size));
        const auto y = static_cast<std::int64_t>(std::floor(h.v / size));
        // Its own index stands for no overlap found. It can only go down from here, as each hit
        // must be earlier than the last.
        std::size_t earliest = i;
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto bin = bins.find(key(x + dx, y + dy));
                if (bin == bins.end()) continue;
                const auto& entries = bin->second;
                for (std::size_t k = 0; k < std::min(entries.size(), kLookedAtPerBin); ++k) {
                    const std::size_t j = entries[k];
                    // Entries in a bin are in rising order, because hotspots are added in the
                    // order of the loop. Once one is not earlier than the best so far, the rest of
                    // the bin cannot be either.
                    if (j >= earliest) break;
                    const auto& o = hotspots[j];
                    if (std::abs(o.u - h.u) < size && std::abs(o.v - h.v) < size) {
                        earliest = j;
                        break;
                    }
                }
            }
        if (earliest != i)
            out.Warning("$.portal.hotspots[" + std::to_string(i) + "]",
                        "overlaps hotspot " + std::to_string(earliest) + ", which wins where both match");
        // Added only after the search, so a hotspot is not compared with itself and the bins hold
        // earlier ones only.
        bins[key(x, y)].push_back(i);
    }
}

void ValidatePortal(const std::string& text, Context& c) {
    Findings& out = c.out;
    Portal::ConfigModel model;
    if (!MapInto(text, model, out)) return;
    // Has to come before the reads below, which take the portal, its hotspots and both full-screen
    // records without testing them again.
    if (auto missing = Portal::MissingRequiredRecord(model)) {
        out.Error("$." + *missing, "missing: the scene stays on its loading screen without it");
        return;
    }
    const auto& p = *model.portal;
    // Handed over before the first media check, so that no address in this document is checked
    // ahead of it.
    if (model.global && model.global->crc) c.media.SetCrc(*model.global->crc);
    CheckVector(p.hexParentScaleVector, "$.portal.hexParentScaleVector", out, true);
    CheckVector(p.hexParentRotationVector, "$.portal.hexParentRotationVector", out, true);
    CheckVector(p.hexParentPosition, "$.portal.hexParentPosition", out, true);
    CheckVector(p.skydomeScale, "$.portal.skydomeScale", out, true);
    CheckVector(p.skydomeRotation, "$.portal.skydomeRotation", out, true);

    const auto& hotspots = *p.hotspots;
    const float t = p.hotspotTreshold;
    // A threshold of 0 or less matters only when there are hotspots to touch, so an empty list
    // raises nothing.
    if (!hotspots.empty() && t <= 0.0f)
        out.Error("$.portal.hotspotTreshold", "must be above 0, or no hotspot can ever be touched");
    for (std::size_t i = 0; i < hotspots.size(); ++i) {
        const auto& h = hotspots[i];
        const std::string path = "$.portal.hotspots[" + std::to_string(i) + "]";
        // With t 0.05, a hotspot at u 0.02 reaches to -0.03 and gets the warning. One outside 0 to
        // 1 gets the error alone. For v just the range is checked.
        if (h.u < 0.0f || h.u > 1.0f) out.Error(path + ".u", "outside 0 to 1");
        else if (t > 0.0f && (h.u - t < 0.0f || h.u + t > 1.0f))
            out.Warning(path + ".u",
                        "its square is cut at the picture's left and right edge (u 0 and 1): it does "
                        "not reach round to the other side");
        if (h.v < 0.0f || h.v > 1.0f) out.Error(path + ".v", "outside 0 to 1");
        CheckVector(h.scale, path + ".scale", out, false);
        // A missing type becomes an empty string, which is none of the known ones, so it is warned
        // about like any other unknown type.
        const std::string type = h.contentType.value_or("");
        if (type == "image" && !h.imageURL) out.Error(path + ".imageURL", "missing for an image hotspot");
        if (type == "video" && !h.videoURL) out.Error(path + ".videoURL", "missing for a video hotspot");
        if (type == "website" && !h.websiteURL) out.Error(path + ".websiteURL", "missing for a website hotspot");
        if (type != "image" && type != "video" && type != "website")
            CheckChoice(type, {"image", "video", "website"}, path + ".contentType", "opens an empty panel", out);
        if (type == "website") CheckPage(h.websiteURL.value_or(""), path + ".websiteURL", out);
        if (type == "image") c.media.Check(h.imageURL.value_or(""), MediaKind::Picture, path + ".imageURL", out);
        if (type == "video") c.media.Check(h.videoURL.value_or(""), MediaKind::Clip, path + ".videoURL", out);
    }
    // Run once after the loop, since it needs the whole list.
    CheckOverlaps(hotspots, t, out);

    // The distinct images the scene requests, with the variants a 1080x1920 screen picks; each
    // counts once. The single pictures are checked here, the variants and hotspots on their own.
    using Role = Portal::RequestedImage::Role;
    const glm::vec2 ratio = AspectRatio::GetAspectRatio(1080, 1920);
    std::set<std::string> images;
    for (const auto& image : Portal::RequestedImages(p, DeviceClassName(DeviceClassFor(ratio.x / ratio.y)))) {
        // A full-screen record without a parentUrl is skipped below, so it does not raise the
        // number of distinct images.
        const bool screen = image.role == Role::Splash || image.role == Role::Instructions;
        if (image.url.empty() || (screen && !(image.role == Role::Splash ? p.splash : p.instructions)->parentUrl))
            continue;
        // The insert stands first so that it runs for every image that gets this far. Variants and
        // hotspot pictures must be counted even though the later conditions leave their check to
        // other code. A picture used by two hotspots counts once.
        if (images.insert(image.url).second && !screen && image.role != Role::Hotspot)
            c.media.Check(image.url, MediaKind::Picture, image.path, out);
    }
    c.media.Check(p.portalAnim.value_or(""), MediaKind::Clip, "$.portal.portalAnim", out);
    if (p.isSkydomeVideo) c.media.Check(p.skydomeVideo.value_or(""), MediaKind::Clip, "$.portal.skydomeVideo", out);
    // Full-screen artwork: every variant a screen may pick is checked.
    for (const auto& [screen, name] : {std::pair{&*p.splash, "splash"}, {&*p.instructions, "instructions"}}) {
        if (!screen->parentUrl) continue;
        const std::string path = std::string("$.portal.") + name + ".parentUrl";
        // All variants share the path of parentUrl, the one value the author can change.
        for (const DeviceClass each : kDeviceClasses)
            c.media.Check(Portal::ScreenAssetUrl(*screen, DeviceClassName(each)), MediaKind::Picture, path, out);
    }
    // With 4 distinct images, a declared 5 is an error, because the fifth would never arrive; a
    // declared 3 is a warning, because loading stops one short; 4 passes silently.
    const int distinct = static_cast<int>(images.size());
    if (p.totalNumberOfImages > distinct)
        out.Error("$.portal.totalNumberOfImages", std::to_string(p.totalNumberOfImages) +
                                                      " but the scene requests only " + std::to_string(distinct) +
                                                      " distinct images: loading would never end");
    else if (p.totalNumberOfImages < distinct)
        out.Warning("$.portal.totalNumberOfImages", std::to_string(p.totalNumberOfImages) + " of " +
                                                        std::to_string(distinct) +
                                                        " distinct images: loading ends before the rest arrive");
}

// Every language the document names (English always: every locale but French gets it) needs its
// record in each of the three language holders, or that language's fans see them empty.
void CheckLanguages(const nlohmann::json& greenScreen, Findings& out) {
    const std::pair<const char*, const char*> holders[] = {
        {"strings", "blank interface texts (the dropdown label, the connection warning, the loading text)"},
        {"assets", "no camera button, saved-media, pose or tap-to-activate pictures and no watermark"},
        {"players", "an empty player list"}};
    // French joins the set as soon as one holder names it, and is then expected in the others too.
    // If strings has en and fr but assets has only en, the warning is at $.greenScreen.assets.fr.
    std::set<std::string> named{"en"};
    for (const auto& [key, _] : holders)
        if (greenScreen.contains(key) && greenScreen[key].is_object())
            for (const char* language : {"en", "fr"})
                if (greenScreen[key].contains(language)) named.insert(language);
    for (const auto& [key, lost] : holders) {
        const std::string path = std::string("$.greenScreen.") + key;
        // A holder that is absent gets one warning for everyone instead of one for each language.
        if (!greenScreen.contains(key)) {
            out.Warning(path, std::string("missing: every fan sees ") + lost);
            continue;
        }
        for (const auto& language : named)
            if (greenScreen[key].is_object() && !greenScreen[key].contains(language))
                out.Warning(path + "." + language, std::string("missing: a fan whose language is ") + language +
                                                       (language == "en" ? " (every locale but fr)" : "") + " sees " +
                                                       lost);
    }
}

void ValidateProgram(const std::string& text, Context& c) {
    Findings& out = c.out;
    GamedayProgram::ConfigModel model;
    if (!MapInto(text, model, out)) return;
    c.media.SetCrc(model.global.crc);
    // The module runs a document without these records, with every value they hold left empty.
    const auto raw = nlohmann::json::parse(text);
    for (const char* key : {"global", "endpoints", "greenScreen"})
        if (!raw.contains(key))
            out.Warning(std::string("$.") + key, "missing: the hunt runs with every value in it empty");
    if (raw.contains("greenScreen") && raw["greenScreen"].is_object()) CheckLanguages(raw["greenScreen"], out);
    const auto& e = model.endpoints;
    // Pointers into the model, paired with the key used in the path; the model outlives the loop.
    const std::pair<const char*, const std::string*> endpoints[] = {{"markerServer", &e.markerServer},
                                                                    {"onboardingServer", &e.onboardingServer},
                                                                    {"checkpointsServer", &e.checkpointsServer},
                                                                    {"ssoProfile", &e.ssoProfile},
                                                                    {"score", &e.score}};
    for (const auto& [name, value] : endpoints) {
        const std::string path = std::string("$.endpoints.") + name;
        // The tests form one chain, so an endpoint gets at most one finding: empty, then refused,
        // then carrying a query. The last matters because the module would add a second question
        // mark.
        if (value->empty()) out.Warning(path, "empty: that request cannot succeed");
        else if (const std::string refusal = ModuleRefusal(*value, AddressUse::Fetched, {}); !refusal.empty())
            out.Error(path, refusal);
        else if (value->find('?') != std::string::npos)
            out.Warning(path, "has a query part; the module appends its own beginning with ?");
    }
    // The two loops build the path from the names, such as $.greenScreen.assets.fr.btnCamera, so
    // each name must match its member.
    for (const auto& [textures, language] :
         {std::pair{&model.greenScreen.assets.en, "en"}, {&model.greenScreen.assets.fr, "fr"}}) {
        const std::string path = std::string("$.greenScreen.assets.") + language + ".";
        for (const auto& [url, name] : {std::pair{&textures->mediaSaved, "mediaSaved"},
                                        {&textures->cyclePoses, "cyclePoses"},
                                        {&textures->btnCamera, "btnCamera"},
                                        {&textures->tapToActivate, "tapToActivate"},
                                        {&textures->watermark, "watermark"}})
            c.media.Check(*url, MediaKind::Picture, path + name, out);
    }
}

// The page picture rated as advice (any picture that decodes is accepted); null when it cannot
// be had or does not decode.
std::shared_ptr<const engine::Texture> RateMarker(const std::string& url, const std::string& path, Context& c) {
    std::shared_ptr<const engine::Texture> picture = c.media.LoadPicture(url, path, c.out);
    if (!picture) return nullptr;
    const auto rating = c.ratings.Rate(*picture);
    const std::string text = "trackability " + std::to_string(rating.score) + "/5: " + rating.reason;
    // A score of 4 or 5 is filed as information and 3 or less as a warning. Neither is an error,
    // so a poor rating alone does not fail the document.
    c.out.Add({false, path, text, rating.score >= 4});
    return picture;
}

// The position of a picture in the list is taken as its record number in $.data, so the list must
// have one entry for each record, null where there is no picture.
void WarnOfLookAlikes(const std::vector<std::shared_ptr<const engine::Texture>>& pictures, Context& c) {
    Findings& out = c.out;
    std::set<std::pair<std::size_t, std::size_t>> told;
    for (const auto& pair : c.ratings.LookAlikes(pictures)) {
        // Ordering the two makes 5 and 2 the same pair as 2 and 5, so a likeness found in both
        // directions is told once. The warning goes to the later record, here $.data[5], and names
        // the earlier.
        const auto [first, second] = std::minmax(pair.shown, pair.found);
        if (!told.insert({first, second}).second) continue;
        out.Warning("$.data[" + std::to_string(second) + "].marker_url",
                    "looks like the picture of $.data[" + std::to_string(first) +
                        "] to the recogniser: where one is shown the other can be found instead; give each "
                        "marker artwork of its own, not a crop or zoom of another");
    }
}

void ValidateMarkers(const std::string& text, Context& c) {
    Findings& out = c.out;
    MarkerDataModel model;
    if (!MapInto(text, model, out)) return;
    CheckListKey(text, "data", "the marker list is empty, so no marker can be recognised", out);
    std::set<std::string> names;
    std::vector<std::shared_ptr<const engine::Texture>> pictures;
    for (std::size_t i = 0; i < model.data.size(); ++i) {
        const auto& m = model.data[i];
        const std::string path = "$.data[" + std::to_string(i) + "]";
        if (m.marker_url.empty()) out.Error(path + ".marker_url", "empty: the marker cannot be tracked");
        // A null goes in when there is no picture. Skipping the record instead would shift every
        // later position, and the look-alike warnings would name the wrong records.
        pictures.push_back(m.marker_url.empty() ? nullptr : RateMarker(m.marker_url, path + ".marker_url", c));
        // The name is tested with the .jpg ending added. An unusable name is not entered in names,
        // so a second record with the same bad name gets this error again and not the warning
        // about sharing.
        if (m.marker_name.empty() || !platform::ResolveInside("/data", m.marker_name + ".jpg"))
            out.Error(path + ".marker_name", "\"" + m.marker_name + "\" cannot name a file in the data directory");
        else if (!names.insert(m.marker_name).second)
            out.Warning(path + ".marker_name", "shared with an earlier record: both use one file");
        // The comparisons below are exact. A type written "video" gets the suggestion VIDEO here
        // but none of the checks for a VIDEO marker until it is corrected.
        CheckChoice(m.trackable_type, {"VIDEO", "IMAGE", "CTA_WEBSITE", "MODEL"}, path + ".trackable_type",
                    "shows nothing when found", out);
        if (m.trackable_type == "VIDEO" && m.ar_video_url.empty())
            out.Error(path + ".ar_video_url", "empty for a VIDEO marker");
        if (m.trackable_type == "IMAGE" && m.ar_image_url.empty())
            out.Error(path + ".ar_image_url", "empty for an IMAGE marker");
        if (m.trackable_type == "CTA_WEBSITE" && m.cta_website_url.empty())
            out.Error(path + ".cta_website_url", "empty for a CTA_WEBSITE marker");
        if (m.trackable_type == "VIDEO") c.media.Check(m.ar_video_url, MediaKind::Clip, path + ".ar_video_url", out);
        if (m.trackable_type == "IMAGE") c.media.Check(m.ar_image_url, MediaKind::Picture, path + ".ar_image_url", out);
        if (m.trackable_type == "CTA_WEBSITE") CheckPage(m.cta_website_url, path + ".cta_website_url", out);
        // Models are looked up by name among those the scene holds, and nothing in the module adds any.
        if (m.trackable_type == "MODEL")
            out.Warning(path + ".ar_model_url", "the module holds no 3D models, so \"" + m.ar_model_url +
                                                    "\" names none: the marker shows nothing when found");
    }
    // Waits until every record has been through the loop, since any two pictures may resemble each
    // other.
    WarnOfLookAlikes(pictures, c);
}

void ValidateCheckpoints(const std::string& text, Context& c) {
    CheckpointsDataModel model;
    if (!MapInto(text, model, c.out)) return;
    CheckListKey(text, "data", "the hunt has no checkpoints", c.out);
    for (std::size_t i = 0; i < model.data.size(); ++i) {
        c.media.Check(model.data[i].icon, MediaKind::Picture, "$.data[" + std::to_string(i) + "].icon", c.out);
        // The ids must count from 0 in list order. A list numbered 1, 2, 3 gets an error on every
        // record, the first saying "is 1 at position 0".
        if (model.data[i].order_id != static_cast<int>(i))
            c.out.Error("$.data[" + std::to_string(i) + "].order_id", "is " + std::to_string(model.data[i].order_id) +
                                                                          " at position " + std::to_string(i) +
                                                                          ": that checkpoint can never be accepted");
    }
}

void ValidateOnboarding(const std::string& text, Context& c) {
    OnboardingDataModel model;
    if (!MapInto(text, model, c.out)) return;
    const auto raw = nlohmann::json::parse(text);
    // Three separate cases: the key is absent, so another list may have been meant; the list is
    // there but empty, an error; or it has more than one record, of which the first alone is
    // checked below.
    if (!raw.contains("data")) CheckListKey(text, "data", "the onboarding screen has nothing to show", c.out);
    else if (model.data.empty()) c.out.Error("$.data", "empty: the onboarding screen has nothing to show");
    else if (model.data.size() > 1) c.out.Warning("$.data", "only the first record is used");
    // Must precede front(), which is undefined on an empty list.
    if (model.data.empty()) return;
    const auto& first = model.data.front();
    c.media.Check(first.splash_image_url, MediaKind::Picture, "$.data[0].splash_image_url", c.out);
    c.media.Check(first.instructions_image_url, MediaKind::Picture, "$.data[0].instructions_image_url", c.out);
    c.media.Check(first.ghost_image_url, MediaKind::Picture, "$.data[0].ghost_image_url", c.out);
}

}  // namespace

// For an unknown kind no checks are run and the reason goes to kindError alone. A caller that
// passes null there cannot tell that case from a document with nothing to report.
std::vector<Finding> ValidateText(const std::string& text, const std::string& kind, std::string* kindError,
                                  const ValidateOptions& options) {
    Findings out;
    MediaChecker media({options.contentDir, options.documentDir, options.online, options.packagedDir});
    // Used when the caller brings no ratings of its own. It lasts for this call, so what was rated
    // is not carried over to the next document.
    MarkerRatings unkept;
    Context c{out, media, options.ratings ? *options.ratings : unkept};
    if (kind == "portal") ValidatePortal(text, c);
    else if (kind == "program") ValidateProgram(text, c);
    else if (kind == "markers") ValidateMarkers(text, c);
    else if (kind == "checkpoints") ValidateCheckpoints(text, c);
    else if (kind == "onboarding") ValidateOnboarding(text, c);
    else if (kind == "players") {
        // These two kinds have no checks of single values; mapping the text is the test, and for
        // players also whether the list is under its key.
        PlayerDataModel model;
        if (MapInto(text, model, out)) CheckListKey(text, "data", "the player list is empty", out);
    } else if (kind == "profile") {
        UserProfileDataModel model;
        MapInto(text, model, out);
    } else if (kindError) {
        *kindError = "unknown kind " + kind + " (" + DocumentKindList() + ")";
    }
    // Has to run before Take, because it writes to the same list.
    media.Summarise(out);
    return out.Take();
}

// Returns 2 when the check could not be made (unreadable file, absent content folder, unknown
// kind), 1 when there are errors and 0 otherwise. Warnings alone still give 0.
int ValidateDocument(const std::filesystem::path& file, const std::string& kind, ValidateOptions options,
                     std::ostream& out) {
    std::string error;
    const auto text = platform::ReadTextFile(file, &error);
    if (!text) {
        out << error << "\n";
        return 2;
    }
    if (!options.contentDir.empty() && !platform::DirectoryExists(options.contentDir)) {
        out << "the content folder " << options.contentDir.string() << " does not exist\n";
        return 2;
    }
    // A folder named by the caller takes precedence. The options are taken by value, so filling in
    // this one and the document folder does not touch the caller's copy.
    if (options.packagedDir.empty()) options.packagedDir = InstalledPackagedDirectory();
    // A bare file name is in the working folder.
    options.documentDir = std::filesystem::absolute(file).parent_path();
    std::string kindError;
    const auto findings = ValidateText(*text, kind, &kindError, options);
    // Tested before anything is printed, so an unknown kind does not end in a line saying the
    // module would accept the document.
    if (!kindError.empty()) {
        out << kindError << "\n";
        return 2;
    }
    long errors = 0;
    long warnings = 0;
    for (const auto& f : findings) {
        out << (f.error ? "error   " : f.info ? "info    " : "warning ") << f.path << ": " << f.message << "\n";
        // Adds the count of each finding, not 1, so the totals can be higher than the number of
        // lines printed. Findings filed as information enter neither total.
        errors += f.error ? f.count : 0;
        warnings += !f.error && !f.info ? f.count : 0;
    }
    out << file.string() << ": " << errors << " error(s), " << warnings << " warning(s); "
        << (errors ? "problems to fix" : "the module would accept it") << "\n";
    return errors ? 1 : 0;
}

}  // namespace kestro::host
