#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "host/validate.h"
#include "platform/graphics/image_codec.h"
#include "support/test_world.h"
#include "platform/storage/files.h"

namespace {

std::string Content(const std::string& relative) {
    return *engine::ReadTextFile(std::filesystem::path(KESTRO_SOURCE_DIR) / "content" / relative);
}

int Errors(const std::vector<host::Finding>& findings) {
    int n = 0;
    for (const auto& f : findings) n += f.error ? 1 : 0;
    return n;
}

bool Has(const std::vector<host::Finding>& findings, const std::string& path, bool error) {
    for (const auto& f : findings)
        if (f.path == path && f.error == error) return true;
    return false;
}

TEST(Validate, TheSampleDocumentsAreAccepted) {
    const std::pair<const char*, const char*> documents[] = {
        {"portal/config.json", "portal"},           {"program/config.json", "program"},
        {"program/feeds/markers.json", "markers"},  {"program/feeds/checkpoints.json", "checkpoints"},
        {"program/feeds/onboarding.json", "onboarding"}, {"program/feeds/checkpoints.json", "players"},
        {"program/profile.json", "profile"}};
    for (const auto& [file, kind] : documents) {
        std::string kindError;
        const auto findings = host::ValidateText(Content(file), kind, &kindError);
        EXPECT_TRUE(kindError.empty());
        EXPECT_EQ(Errors(findings), 0) << file;
    }
}

TEST(Validate, BrokenPortalDocumentsAreReportedWithTheirPaths) {
    struct Case {
        const char* name;
        std::string from, to;
        std::string path;
        bool error;
    };
    const std::string portal = Content("portal/config.json");
    const Case cases[] = {
        {"wrong type", "\"totalNumberOfImages\": 10", "\"totalNumberOfImages\": \"ten\"", "$.portal.totalNumberOfImages", true},
        {"missing record", "\"sponsor\": {", "\"sponsorship\": {", "$.portal.sponsor", true},
        {"malformed vector", "\"skydomeScale\": \"10,10,10\"", "\"skydomeScale\": \"10,10\"", "$.portal.skydomeScale", true},
        {"hotspot outside", "\"u\": 0.25", "\"u\": 1.25", "$.portal.hotspots[2].u", true},
        {"too many images", "\"totalNumberOfImages\": 10", "\"totalNumberOfImages\": 12", "$.portal.totalNumberOfImages", true},
        {"too few images", "\"totalNumberOfImages\": 10", "\"totalNumberOfImages\": 9", "$.portal.totalNumberOfImages", false},
        {"unknown key", "\"useCache\": true", "\"useCache\": true, \"colour\": 1", "$.global.colour", false},
    };
    for (const auto& c : cases) {
        std::string text = portal;
        const auto at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.name;
        text.replace(at, c.from.size(), c.to);
        const auto findings = host::ValidateText(text, "portal", nullptr);
        EXPECT_TRUE(Has(findings, c.path, c.error)) << c.name;
    }
    EXPECT_TRUE(Has(host::ValidateText("[1, 2]", "portal", nullptr), "$", true));
}

TEST(Validate, OverlappingHotspotsAndHostileMarkerNamesAreFlagged) {
    const std::string overlapping = R"({"global": {}, "portal": {"sponsor": {}, "bookATour": {}, "splash": {}, "instructions": {},
        "hotspotTreshold": 0.1, "hexParentScaleVector": "1,1,1", "hexParentRotationVector": "0,0,0",
        "hexParentPosition": "0,0,0", "skydomeScale": "1,1,1", "skydomeRotation": "0,0,0",
        "hotspots": [{"u": 0.5, "v": 0.5, "contentType": "website", "websiteURL": "https://a"},
                     {"u": 0.55, "v": 0.5, "contentType": "website", "websiteURL": "https://b"}]}})";
    EXPECT_TRUE(Has(host::ValidateText(overlapping, "portal", nullptr), "$.portal.hotspots[1]", false));

    const std::string markers = R"({"data": [{"marker_name": "../../etc/evil", "marker_url": "https://m/1.jpg",
        "trackable_type": "IMAGE", "ar_image_url": "https://i/1.png"}]})";
    EXPECT_TRUE(Has(host::ValidateText(markers, "markers", nullptr), "$.data[0].marker_name", true));

    std::string kindError;
    host::ValidateText("{}", "recipes", &kindError);
    EXPECT_FALSE(kindError.empty());
}

TEST(Validate, MarkerPicturesOnDiskAreRatedForTracking) {
    const auto dir = std::filesystem::path(KESTRO_SOURCE_DIR) / "content" / "program" / "feeds";
    const auto findings = host::ValidateText(Content("program/feeds/markers.json"), "markers", nullptr, dir);
    int rated = 0;
    for (const auto& f : findings) {
        if (f.path.ends_with(".marker_url") && f.message.starts_with("trackability ")) ++rated;
        EXPECT_EQ(f.message.find("looks like"), std::string::npos) << "the sample pages differ: " << f.message;
    }
    EXPECT_EQ(rated, 5) << "every sample page is found under the content folder and rated";
    EXPECT_EQ(Errors(findings), 0);

    // A featureless page is advice, not an error: the module accepts any picture that decodes.
    const std::string flat = R"({"data": [{"marker_name": "flat", "marker_url": "${server}/flat.png",
        "trackable_type": "CTA_WEBSITE", "cta_website_url": "https://x"}]})";
    kestro::test::TempDir temp;
    engine::Texture grey(320, 320);
    std::fill(grey.pixels().begin(), grey.pixels().end(), 128);
    ASSERT_TRUE(engine::SaveImageFile(temp.path() / "flat.png", grey));
    const auto flatFindings = host::ValidateText(flat, "markers", nullptr, temp.path());
    ASSERT_TRUE(Has(flatFindings, "$.data[0].marker_url", false));
    EXPECT_EQ(Errors(flatFindings), 0);
    for (const auto& f : flatFindings) {
        if (f.path != "$.data[0].marker_url") continue;
        EXPECT_EQ(f.message.rfind("trackability 0/5: found in 0 of 30 simulated camera views; to be found sooner and "
                                      "more often, add texture",
                                      0),
                  0u)
            << f.message;
    }
}

TEST(Validate, MarkerPicturesThatLookAlikeAreWarnedOfOncePerPair) {
    kestro::test::TempDir temp;
    const auto page1 = engine::LoadImageFile(std::filesystem::path(KESTRO_SOURCE_DIR) / "content/program/markers/page1.jpg");
    ASSERT_TRUE(page1);
    // The middle of page 1 enlarged to a page of its own.
    engine::Texture zoomed(page1->width(), page1->height());
    for (int y = 0; y < zoomed.height(); ++y)
        for (int x = 0; x < zoomed.width(); ++x)
            for (int c = 0; c < 4; ++c)
                zoomed.pixels()[(static_cast<std::size_t>(y) * zoomed.width() + x) * 4 + c] =
                    page1->pixels()[(static_cast<std::size_t>(page1->height() / 6 + y * 2 / 3) * page1->width() +
                                     page1->width() / 6 + x * 2 / 3) * 4 + c];
    ASSERT_TRUE(engine::SaveImageFile(temp.path() / "a.png", *page1));
    ASSERT_TRUE(engine::SaveImageFile(temp.path() / "b.png", zoomed));
    const std::string markers = R"({"data": [
        {"marker_name": "a", "marker_url": "${server}/a.png", "trackable_type": "CTA_WEBSITE", "cta_website_url": "https://a"},
        {"marker_name": "b", "marker_url": "${server}/b.png", "trackable_type": "CTA_WEBSITE", "cta_website_url": "https://b"}]})";
    const auto findings = host::ValidateText(markers, "markers", nullptr, temp.path());
    int lookAlike = 0;
    for (const auto& f : findings)
        if (f.message.find("looks like") != std::string::npos) {
            ++lookAlike;
            EXPECT_EQ(f.path, "$.data[1].marker_url");
            EXPECT_FALSE(f.error);
            EXPECT_EQ(f.message.rfind("looks like the picture of $.data[0] to the recogniser", 0), 0u) << f.message;
        }
    EXPECT_EQ(lookAlike, 1);
}

TEST(Validate, MarkerPicturesAreFoundBesideADocumentNamedWithoutItsFolder) {
    kestro::test::TempDir temp;
    engine::Texture grey(320, 320);
    std::fill(grey.pixels().begin(), grey.pixels().end(), 128);
    ASSERT_TRUE(engine::SaveImageFile(temp.path() / "flat.png", grey));
    ASSERT_TRUE(engine::WriteTextFileAtomic(temp.path() / "markers.json", R"({"data": [{"marker_name": "flat",
        "marker_url": "${server}/flat.png", "trackable_type": "CTA_WEBSITE", "cta_website_url": "https://x"}]})"));
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    std::ostringstream out;
    const int status = host::ValidateDocument("markers.json", "markers", out);
    std::filesystem::current_path(before);
    EXPECT_EQ(status, 0) << out.str();
    EXPECT_NE(out.str().find("$.data[0].marker_url: trackability 0/5"), std::string::npos) << out.str();
}

}  // namespace
