#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/validate.h"
#include "kestro/platform/storage/files.h"
#include "scenario_runs.h"
#include "support/test_world.h"

namespace kestro::test {

// The same broken document goes through validate and through the module (a run of the host on
// the sample content with that one document changed): the validator's verdict on the address
// must be the module's.
namespace {

using namespace scenario_runs;
namespace fs = std::filesystem;

struct BrokenDocument {
    const char* name;
    const char* scenario;
    const char* document;  // below content/
    const char* kind;
    const char* pointer;  // the field changed; "" for the document as it is
    const char* value;
    const char* field;  // the JSON path validate names; "" when it must find no error
    double until;       // past the moment the module asks for the address
};

void PrintTo(const BrokenDocument& c, std::ostream* out) { *out << c.name; }

class ValidateAndModule : public ::testing::TestWithParam<BrokenDocument> {};

// The module's line refusing the address: one that says "Refused" and names it (any address when
// url is empty); "" when none does.
std::string ModuleRefusal(const host::EventLog& log, const std::string& url) {
    for (const auto& e : log.OfType("log")) {
        const std::string text = e["text"].get<std::string>();
        if (text.find("Refused") != std::string::npos && text.find(url) != std::string::npos) return text;
    }
    return {};
}

// A warning or error of the module's naming the address carries the document field it came from.
bool FieldNamed(const host::EventLog& log, const std::string& url, const std::string& document,
                const std::string& field) {
    for (const auto& e : log.OfType("log"))
        if (e["text"].get<std::string>().find(url) != std::string::npos &&
            e.value("field", "").starts_with(document + " " + field))
            return true;
    return false;
}

TEST_P(ValidateAndModule, GiveTheSameVerdict) {
    const BrokenDocument& c = GetParam();
    kestro::test::TempDir dir;
    const fs::path content = dir.path() / "content";
    fs::copy(Source("content"), content, fs::copy_options::recursive);
    const fs::path file = content / c.document;
    auto document = nlohmann::json::parse(*platform::ReadTextFile(file));
    if (*c.pointer) document[nlohmann::json::json_pointer(c.pointer)] = c.value;
    ASSERT_TRUE(platform::WriteTextFileAtomic(file, document.dump(2)));

    host::ValidateOptions options;
    options.contentDir = content;
    bool validateRefused = false;
    std::string said;
    for (const auto& finding : host::ValidateText(document.dump(), c.kind, nullptr, options)) {
        said += finding.path + ": " + finding.message + "\n";
        if (!finding.error) continue;
        EXPECT_EQ(finding.path, c.field) << said;
        const std::string named = *c.value ? std::string("\"") + c.value + "\"" : std::string("empty");
        EXPECT_NE(finding.message.find(named), std::string::npos) << said;
        validateRefused = true;
    }

    auto scenario = LoadSample(c.scenario);
    scenario.content = content;
    scenario.until = c.until;
    scenario.events.clear();
    const auto run = RunIn(scenario, dir.path() / "out");
    const bool broken = *c.field != '\0';
    EXPECT_EQ(validateRefused, broken) << said;
    if (broken) {
        EXPECT_NE(ModuleRefusal(run.events, c.value), "") << "the module took " << c.value;
        // The module's own line says which field, in the account and the event log.
        EXPECT_TRUE(FieldNamed(run.events, c.value, c.document, c.field)) << c.value;
    } else {
        EXPECT_EQ(ModuleRefusal(run.events, ""), "") << "the module refused an address of the unbroken document";
    }
}

const BrokenDocument kBrokenDocuments[] = {
    {"PortalAsItIs", "portal_tour.json", "portal/config.json", "portal", "", "", "", 4.5},
    {"HuntAsItIs", "hunt.json", "program/feeds/markers.json", "markers", "", "", "", 6.5},
    {"HotspotPictureOverPlainHttp", "portal_tour.json", "portal/config.json", "portal", "/portal/hotspots/0/imageURL",
     "http://pictures.example/stand.png", "$.portal.hotspots[0].imageURL", 4.5},
    {"HeadlineNotAnAddress", "portal_tour.json", "portal/config.json", "portal", "/portal/headline",
     "images/headline.png", "$.portal.headline", 4.5},
    {"MarkerPageOverPlainHttp", "hunt.json", "program/feeds/markers.json", "markers", "/data/0/marker_url",
     "http://pages.example/page1.jpg", "$.data[0].marker_url", 6.5},
    {"MarkerPageFromAnotherScheme", "hunt.json", "program/feeds/markers.json", "markers", "/data/1/marker_url",
     "ftp://pages.example/page2.jpg", "$.data[1].marker_url", 6.5},
    {"MarkerFeedOverPlainHttp", "hunt.json", "program/config.json", "program", "/endpoints/markerServer",
     "http://feeds.example/markers.json", "$.endpoints.markerServer", 6.5},
    // An address the marker's kind shows, left empty.
    {"VideoMarkerWithoutItsClip", "hunt.json", "program/feeds/markers.json", "markers", "/data/0/ar_video_url", "",
     "$.data[0].ar_video_url", 6.5},
    {"ImageMarkerWithoutItsPicture", "hunt.json", "program/feeds/markers.json", "markers", "/data/1/ar_image_url", "",
     "$.data[1].ar_image_url", 6.5},
    {"PageMarkerWithoutItsPage", "hunt.json", "program/feeds/markers.json", "markers", "/data/2/cta_website_url", "",
     "$.data[2].cta_website_url", 6.5},
};

INSTANTIATE_TEST_SUITE_P(BrokenDocuments, ValidateAndModule, ::testing::ValuesIn(kBrokenDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace kestro::test
