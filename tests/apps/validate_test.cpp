/*
 * Hands sample, edited and made-up JSON documents to the validator and checks the findings it
 * returns by path, severity and message. The small helpers build documents and pictures or search
 * a list of findings; most tests call ValidateText directly, while two go through ValidateDocument
 * for its printed report and exit status. Media tests put files in a temporary folder, or on a
 * local server, and point the addresses there. Some tests change state shared by the whole
 * process, namely the engine settings and the working directory, and put it back before they end.
 */
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content_server/content_server.h"
#include "host/validate.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/storage/files.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

namespace fs = std::filesystem;

// With documentDir set, a "${server}/" address is looked up on disk below that folder or one of
// its parents, as the report checked further down says.
host::ValidateOptions Beside(const fs::path& dir) {
    host::ValidateOptions options;
    options.documentDir = dir;
    return options;
}

// The finding at that path, or null.
const host::Finding* At(const std::vector<host::Finding>& findings, const std::string& path) {
    // The pointer refers into the caller's vector, so the vector has to be kept in a variable for
    // as long as the finding is used. With several findings at one path the first is returned.
    for (const auto& f : findings)
        if (f.path == path) return &f;
    return nullptr;
}

// Sets the fourth byte of each pixel to the given alpha and varies the rest: byte 7 is alpha, byte
// 8 is 8 * 37 % 251 = 45. With alpha 0 the picture therefore still has colours but shows nothing.
std::vector<std::uint8_t> Png(int width, int height, std::uint8_t alpha) {
    engine::Texture picture(width, height);
    for (std::size_t i = 0; i < picture.pixels().size(); ++i) picture.pixels()[i] = i % 4 == 3 ? alpha : (i * 37) % 251;
    return backends::graphics::EncodePng(picture);
}

// The assertion ends just this helper: after a failed write the test is marked as failed, but the
// caller goes on.
void Write(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(platform::WriteFileAtomic(file, bytes));
}

// The vector is converted to a JSON array explicitly, and the pair in braces around it becomes an
// object with the single key "data". No records give an empty array.
std::string Markers(const std::vector<nlohmann::json>& records) {
    return nlohmann::json{{"data", nlohmann::json(records)}}.dump();
}

// A marker record; its page picture is left out of the checks unless given.
nlohmann::json Marker(const std::string& type, const std::string& field, const std::string& url,
                      const std::string& page = "https://pages.example/page.jpg") {
    // The field argument is the key that holds the address for this type, such as ar_image_url for
    // IMAGE, so one helper serves several kinds of marker.
    return {{"marker_name", "m"}, {"marker_url", page}, {"trackable_type", type}, {field, url}};
}

// The path is relative to content/, and the file has to exist because the result is dereferenced
// without a test.
std::string Content(const std::string& relative) {
    return *platform::ReadTextFile(std::filesystem::path(KESTRO_SOURCE_DIR) / "content" / relative);
}

// Warnings and notes are left out of the count, so zero means accepted, not that the list is
// empty.
int Errors(const std::vector<host::Finding>& findings) {
    int n = 0;
    for (const auto& f : findings) n += f.error ? 1 : 0;
    return n;
}

// Unlike At, this looks past the first finding at the path and wants the severity to match as
// well: a warning there does not satisfy a search for an error.
bool Has(const std::vector<host::Finding>& findings, const std::string& path, bool error) {
    for (const auto& f : findings)
        if (f.path == path && f.error == error) return true;
    return false;
}

TEST(Validate, TheSampleDocumentsAreAccepted) {
    // The checkpoints feed appears twice because it is also checked as a "players" document: the
    // kind decides the rules, not the file name.
    const std::pair<const char*, const char*> documents[] = {{"portal/config.json", "portal"},
                                                             {"program/config.json", "program"},
                                                             {"program/feeds/markers.json", "markers"},
                                                             {"program/feeds/checkpoints.json", "checkpoints"},
                                                             {"program/feeds/onboarding.json", "onboarding"},
                                                             {"program/feeds/checkpoints.json", "players"},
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
    // One field can give either severity, which is why the flag is part of the case. A u of 1.25
    // is an error but 0.95 a warning; raising the image count from 10 to 12 is an error, while
    // lowering it to 9 is a warning.
    const Case cases[] = {
        {"wrong type", "\"totalNumberOfImages\": 10", "\"totalNumberOfImages\": \"ten\"",
         "$.portal.totalNumberOfImages", true},
        {"missing record", "\"sponsor\": {", "\"sponsorship\": {", "$.portal.sponsor", true},
        {"malformed vector", "\"skydomeScale\": \"10,10,10\"", "\"skydomeScale\": \"10,10\"", "$.portal.skydomeScale",
         true},
        {"hotspot outside", "\"u\": 0.25", "\"u\": 1.25", "$.portal.hotspots[2].u", true},
        {"hotspot at the seam", "\"u\": 0.25", "\"u\": 0.95", "$.portal.hotspots[2].u", false},
        {"too many images", "\"totalNumberOfImages\": 10", "\"totalNumberOfImages\": 12",
         "$.portal.totalNumberOfImages", true},
        {"too few images", "\"totalNumberOfImages\": 10", "\"totalNumberOfImages\": 9", "$.portal.totalNumberOfImages",
         false},
        {"unknown key", "\"useCache\": true", "\"useCache\": true, \"colour\": 1", "$.global.colour", false},
    };
    for (const auto& c : cases) {
        // Starts from the untouched sample each time, so the edits do not add up and a finding
        // belongs to one change.
        std::string text = portal;
        // Just the first occurrence is replaced, so the expected index depends on the order in the
        // sample: the first "u": 0.25 has to belong to hotspots[2]. If the sample is edited and
        // the text is gone, the assertion names the case instead of letting it test an unchanged
        // document.
        const auto at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.name;
        text.replace(at, c.from.size(), c.to);
        const auto findings = host::ValidateText(text, "portal", nullptr);
        EXPECT_TRUE(Has(findings, c.path, c.error)) << c.name;
    }
    // This is well-formed JSON, but its root is an array rather than an object, so the error sits
    // at the root path.
    EXPECT_TRUE(Has(host::ValidateText("[1, 2]", "portal", nullptr), "$", true));
}

// A sample document with one field set (or removed, for a null value).
std::string Edited(const std::string& relative, const std::string& pointer, const nlohmann::json& value) {
    auto document = nlohmann::json::parse(Content(relative));
    const nlohmann::json::json_pointer at(pointer);
    // Removal needs the parent and the last step apart: "/greenScreen/strings/fr" erases the key
    // "fr" from the object at "/greenScreen/strings". Setting a value goes through the pointer
    // directly and may add a field that was not there.
    if (value.is_null()) document[at.parent_pointer()].erase(at.back());
    else document[at] = value;
    return document.dump();
}

TEST(Validate, SaysWhatTheModuleRefusesAndWhatTheFanLosesWithTheKeyMeant) {
    const struct {
        const char* name;
        std::string text;
        const char* kind;
        const char* path;
        bool error;
        std::vector<std::string> says;
    } cases[] = {
        {"French texts missing",
         Edited("program/config.json", "/greenScreen/strings/fr", nullptr),
         "program",
         "$.greenScreen.strings.fr",
         false,
         {"language is fr", "blank interface texts"}},
        {"French pictures missing",
         Edited("program/config.json", "/greenScreen/assets/fr", nullptr),
         "program",
         "$.greenScreen.assets.fr",
         false,
         {"language is fr", "no camera button"}},
        {"English players missing",
         Edited("program/config.json", "/greenScreen/players/en", nullptr),
         "program",
         "$.greenScreen.players.en",
         false,
         {"every locale but fr", "empty player list"}},
        {"feed over plain http",
         Edited("program/config.json", "/endpoints/onboardingServer", "http://feeds.example/o"),
         "program",
         "$.endpoints.onboardingServer",
         true,
         {"\"http://feeds.example/o\"", "allow_plain_http"}},
        {"marker list under another key",
         nlohmann::json{{"markers", nlohmann::json::parse(Content("program/feeds/markers.json"))["data"]}}.dump(),
         "markers",
         "$.markers",
         false,
         {"did you mean \"data\"", "marker list is empty"}},
        {"marker kind in the wrong case",
         Edited("program/feeds/markers.json", "/data/0/trackable_type", "Video"),
         "markers",
         "$.data[0].trackable_type",
         false,
         {"did you mean \"VIDEO\""}},
        {"marker clip from a local file",
         Edited("program/feeds/markers.json", "/data/0/ar_video_url", "file:///etc/passwd"),
         "markers",
         "$.data[0].ar_video_url",
         true,
         {"would not play it", "refused local file"}},
        {"marker page over plain http",
         Edited("program/feeds/markers.json", "/data/0/marker_url", "http://p.example/1.jpg"),
         "markers",
         "$.data[0].marker_url",
         true,
         {"plain http is not allowed", "allow_plain_http"}},
        {"hotspot kind in the wrong case",
         Edited("portal/config.json", "/portal/hotspots/0/contentType", "Image"),
         "portal",
         "$.portal.hotspots[0].contentType",
         false,
         {"did you mean \"image\""}},
        {"hotspot page with a script address",
         Edited("portal/config.json", "/portal/hotspots/3/websiteURL", "javascript:x()"),
         "portal",
         "$.portal.hotspots[3].websiteURL",
         true,
         {"would not open it", "only http and https pages"}},
        {"checkpoint icon over plain http",
         Edited("program/feeds/checkpoints.json", "/data/0/icon", "http://i.example/a.png"),
         "checkpoints",
         "$.data[0].icon",
         true,
         {"\"http://i.example/a.png\"", "allow_plain_http"}},
        {"checkpoint icon missing",
         Edited("program/feeds/checkpoints.json", "/data/0/icon", "${server}/program/none.png"),
         "checkpoints",
         "$.data[0].icon",
         true,
         {"is not on this disk"}},
    };
    // The content folder lets the validator look for "${server}/" addresses on disk, which the
    // missing checkpoint icon at the end of the table needs.
    host::ValidateOptions options;
    options.contentDir = fs::path(KESTRO_SOURCE_DIR) / "content";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto findings = host::ValidateText(c.text, c.kind, nullptr, options);
        // An unknown key's own warning may come first at the path; the finding that says it is the one.
        std::string said;
        // Messages at the path are joined and their severities combined. One error is enough to
        // make this true, so a case that expects a warning also proves that no finding at that
        // path is an error.
        bool error = false;
        for (const auto& f : findings)
            if (f.path == c.path) {
                said += f.message + "\n";
                error = error || f.error;
            }
        // An empty text means nothing was reported at the path, and the checks on wording below
        // would only repeat that failure.
        ASSERT_NE(said, "") << c.path;
        EXPECT_EQ(error, c.error) << said;
        for (const auto& words : c.says) EXPECT_NE(said.find(words), std::string::npos) << said;
    }
}

TEST(Validate, OverlappingHotspotsAndHostileMarkerNamesAreFlagged) {
    // The two hotspots are 0.05 apart in u at the same v, against a threshold of 0.1. The overlap
    // is put down to the later one, index 1, and is a warning.
    const std::string overlapping =
        R"({"global": {}, "portal": {"sponsor": {}, "bookATour": {}, "splash": {}, "instructions": {},
        "hotspotTreshold": 0.1, "hexParentScaleVector": "1,1,1", "hexParentRotationVector": "0,0,0",
        "hexParentPosition": "0,0,0", "skydomeScale": "1,1,1", "skydomeRotation": "0,0,0",
        "hotspots": [{"u": 0.5, "v": 0.5, "contentType": "website", "websiteURL": "https://a"},
                     {"u": 0.55, "v": 0.5, "contentType": "website", "websiteURL": "https://b"}]}})";
    EXPECT_TRUE(Has(host::ValidateText(overlapping, "portal", nullptr), "$.portal.hotspots[1]", false));

    const std::string markers = R"({"data": [{"marker_name": "../../etc/evil", "marker_url": "https://m/1.jpg",
        "trackable_type": "IMAGE", "ar_image_url": "https://i/1.png"}]})";
    // A marker name with path steps in it is an error, although the rest of the record is in
    // order.
    EXPECT_TRUE(Has(host::ValidateText(markers, "markers", nullptr), "$.data[0].marker_name", true));

    std::string kindError;
    // An unknown kind is reported through the string argument, so the returned findings are not
    // looked at.
    host::ValidateText("{}", "recipes", &kindError);
    EXPECT_FALSE(kindError.empty());
}

TEST(Validate, MarkerPicturesOnDiskAreRatedForTracking) {
    // The pictures are not in the feed's own folder: page1.jpg, for one, is in
    // content/program/markers while the document is in content/program/feeds. The lookup has to
    // climb to a parent to find them.
    const auto dir = std::filesystem::path(KESTRO_SOURCE_DIR) / "content" / "program" / "feeds";
    const auto findings = host::ValidateText(Content("program/feeds/markers.json"), "markers", nullptr, Beside(dir));
    int rated = 0;
    for (const auto& f : findings) {
        // Rating messages are counted at marker_url paths alone, so the total of five stands for
        // five pages found on disk and measured.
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
    // Every byte gets the same value, so the picture has no edges or corners to recognise and must
    // rate 0 out of 5.
    std::fill(grey.pixels().begin(), grey.pixels().end(), 128);
    ASSERT_TRUE(backends::graphics::SaveImageFile(temp.path() / "flat.png", grey));
    const auto flatFindings = host::ValidateText(flat, "markers", nullptr, Beside(temp.path()));
    // Without this assertion the loop below could pass by finding nothing to compare.
    ASSERT_TRUE(Has(flatFindings, "$.data[0].marker_url", false));
    EXPECT_EQ(Errors(flatFindings), 0);
    for (const auto& f : flatFindings) {
        if (f.path != "$.data[0].marker_url") continue;
        // Calling rfind with position 0 tries the start of the text and nowhere else, so the
        // result 0 means "begins with". Whatever follows the advice in the message is left open.
        EXPECT_EQ(f.message.rfind("trackability 0/5: found in 0 of 30 simulated camera views; to be found sooner and "
                                  "more often, add texture",
                                  0),
                  0u)
            << f.message;
    }
}

TEST(Validate, MarkerPicturesThatLookAlikeAreWarnedOfOncePerPair) {
    kestro::test::TempDir temp;
    const auto page1 = backends::graphics::LoadImageFile(std::filesystem::path(KESTRO_SOURCE_DIR) /
                                                         "content/program/markers/page1.jpg");
    ASSERT_TRUE(page1);
    // The middle of page 1 enlarged to a page of its own.
    engine::Texture zoomed(page1->width(), page1->height());
    // Each target pixel is read from a sixth in plus two thirds of its own position. At a width of
    // 600, x = 0 reads column 100 and x = 599 reads column 499, so the middle two thirds fill the
    // page, enlarged 1.5 times, and no read falls outside the source.
    for (int y = 0; y < zoomed.height(); ++y)
        for (int x = 0; x < zoomed.width(); ++x)
            for (int c = 0; c < 4; ++c)
                zoomed.pixels()[(static_cast<std::size_t>(y) * zoomed.width() + x) * 4 + c] =
                    page1->pixels()[(static_cast<std::size_t>(page1->height() / 6 + y * 2 / 3) * page1->width() +
                                     page1->width() / 6 + x * 2 / 3) *
                                        4 +
                                    c];
    ASSERT_TRUE(backends::graphics::SaveImageFile(temp.path() / "a.png", *page1));
    // PNG keeps the pixels exactly, so the two files differ by the enlargement and not by another
    // round of JPEG loss.
    ASSERT_TRUE(backends::graphics::SaveImageFile(temp.path() / "b.png", zoomed));
    const std::string markers = R"({"data": [
        {"marker_name": "a", "marker_url": "${server}/a.png", "trackable_type": "CTA_WEBSITE", "cta_website_url": "https://a"},
        {"marker_name": "b", "marker_url": "${server}/b.png", "trackable_type": "CTA_WEBSITE", "cta_website_url": "https://b"}]})";
    const auto findings = host::ValidateText(markers, "markers", nullptr, Beside(temp.path()));
    int lookAlike = 0;
    for (const auto& f : findings)
        if (f.message.find("looks like") != std::string::npos) {
            // The pair must give a single warning, placed on the later marker and naming the
            // earlier one. A second one at data[0] would fail both the path check and the count.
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
    ASSERT_TRUE(backends::graphics::SaveImageFile(temp.path() / "flat.png", grey));
    ASSERT_TRUE(platform::WriteTextFileAtomic(temp.path() / "markers.json", R"({"data": [{"marker_name": "flat",
        "marker_url": "${server}/flat.png", "trackable_type": "CTA_WEBSITE", "cta_website_url": "https://x"}]})"));
    // The working directory belongs to the whole process. It is remembered here and put back
    // before the checks, so that later tests do not start in a folder that is removed with this
    // test.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    std::ostringstream out;
    // The bare file name has an empty parent path, which is the case under test: the lookup must
    // take that as the current folder. The status is 0 although the page rates 0/5, because a
    // warning does not reject a document.
    const int status = host::ValidateDocument("markers.json", "markers", {}, out);
    std::filesystem::current_path(before);
    EXPECT_EQ(status, 0) << out.str();
    EXPECT_NE(out.str().find("$.data[0].marker_url: trackability 0/5"), std::string::npos) << out.str();
    // The report prints the resolved folder, so the expected text resolves the temporary path too;
    // the two would differ where that path runs through a symbolic link.
    EXPECT_NE(out.str().find("1 \"${server}/\" addresses found on this disk, below " +
                             fs::canonical(temp.path()).string() + " or one of its parents"),
              std::string::npos)
        << out.str();
}

TEST(Validate, TheModuleRunsADocumentWithAnEmptyGreenScreenOrAWrongType) {
    std::string kindError;
    const auto empty = host::ValidateText(R"({"global": {}, "endpoints": {}, "greenScreen": {}})", "program",
                                          &kindError);
    EXPECT_EQ(Errors(empty), 0);
    // A green screen without its texts is reported as a warning, so the document as a whole still
    // passes with no errors.
    EXPECT_TRUE(Has(empty, "$.greenScreen.strings", false));

    // A wrong type is reported as an error, and the rest of the document is still checked.
    const auto typo = host::ValidateText(
        R"({"data": [{"id": "17", "marker_name": "../x", "marker_url": "https://m/1.jpg", "trackable_type": "CTA_WEBSITE"}]})",
        "markers", nullptr);
    // The id is a string where a number is expected. The error for the name in the same record
    // shows that checking goes on after a wrong type.
    EXPECT_TRUE(Has(typo, "$.data[0].id", true));
    EXPECT_TRUE(Has(typo, "$.data[0].marker_name", true));
}

TEST(Validate, SyntaxErrorsAndMisspeltKeysSayWhereAndWhat) {
    // The third line is four spaces followed by {"id": 1,}. Counting from 1, the brace is at
    // column 5, the trailing comma at 13 and the closing brace at 14, which is where the parser
    // gives up.
    const auto broken = host::ValidateText("{\n  \"data\": [\n    {\"id\": 1,}\n  ]\n}", "markers", nullptr);
    // Text that does not parse has no fields to point at, so the finding is placed at the root and
    // its message carries the position.
    const auto* syntax = At(broken, "$");
    ASSERT_NE(syntax, nullptr);
    EXPECT_TRUE(syntax->error);
    EXPECT_TRUE(syntax->message.starts_with("not valid JSON at line 3, column 14: ")) << syntax->message;

    // Two keys are close to known ones, one with swapped letters and one without its underscore,
    // and must bring a suggestion. The third resembles no known key and must be called unknown.
    const auto misspelt = host::ValidateText(
        R"({"data": [{"marker_nmae": "a", "trackabletype": "IMAGE", "colour": 1}]})", "markers", nullptr);
    const struct {
        const char* path;
        const char* says;
    } keys[] = {{"$.data[0].marker_nmae", "did you mean \"marker_name\"?"},
                {"$.data[0].trackabletype", "did you mean \"trackable_type\"?"},
                {"$.data[0].colour", "unknown key: the module ignores it"}};
    for (const auto& k : keys) {
        const auto* f = At(misspelt, k.path);
        ASSERT_NE(f, nullptr) << k.path;
        EXPECT_NE(f->message.find(k.says), std::string::npos) << f->message;
    }
    // The loop above has already asserted that this finding exists, so it can be dereferenced
    // here.
    EXPECT_EQ(At(misspelt, "$.data[0].colour")->message.find("did you mean"), std::string::npos);
}

// One row of a media table: the marker's type, the key that holds its address, the file put after
// "${server}/", and a part of the expected message.
struct MediaCase {
    const char* type;
    const char* field;
    const char* file;
    const char* says;  // empty: no finding
};

// Each case's "${server}/" address alone in a markers document, checked below `content`: one
// error at its field that says `says`, or nothing.
void ExpectMediaFindings(std::span<const MediaCase> cases, const fs::path& content) {
    host::ValidateOptions options;
    options.contentDir = content;
    // Each file gets a document of its own, so the record is at index 0 and the path can be built
    // from the field name alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto findings = host::ValidateText(Markers({Marker(c.type, c.field, std::string("${server}/") + c.file)}),
                                                 "markers", nullptr, options);
        const std::string path = std::string("$.data[0].") + c.field;
        const auto* f = At(findings, path);
        if (*c.says == '\0') {
            // The streamed message is evaluated only if the check fails, and then f is not null,
            // so the dereference does not happen on a pass.
            EXPECT_EQ(f, nullptr) << f->message;
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->error);
        EXPECT_NE(f->message.find(c.says), std::string::npos) << f->message;
        // At returns the first match and would hide a second one, so the findings at this path are
        // counted as well: one broken file must give one error.
        EXPECT_EQ(
            std::count_if(findings.begin(), findings.end(), [&](const host::Finding& g) { return g.path == path; }), 1);
    }
}

TEST(Validate, PicturesAndClipsUnderTheContentFolderAreLookedAt) {
    kestro::test::TempDir content;
    Write(content.path() / "good.png", Png(64, 48, 255));
    Write(content.path() / "clear.png", Png(64, 48, 0));
    // This file exists but decodes neither as a picture nor as a clip, which sets a wrong content
    // type apart from a missing file. It is used once for each.
    Write(content.path() / "page.html", {'<', 'h', 't', 'm', 'l', '>'});
    fs::copy_file(fs::path(KESTRO_SOURCE_DIR) / "content/portal/video/dome.mp4", content.path() / "clip.mp4");
    const MediaCase cases[] = {
        {"IMAGE", "ar_image_url", "good.png", ""},
        {"IMAGE", "ar_image_url", "clear.png", "is fully transparent"},
        {"IMAGE", "ar_image_url", "page.html", "is not a picture the module can show"},
        {"IMAGE", "ar_image_url", "gone.png", "is not on this disk (looked below "},
        {"IMAGE", "ar_image_url", "../outside.png", "is not on this disk"},
        {"VIDEO", "ar_video_url", "clip.mp4", ""},
        {"VIDEO", "ar_video_url", "page.html", "is not a clip the module can play"},
        {"VIDEO", "ar_video_url", "gone.mp4", "is not on this disk"},
    };
    // A good picture really lies one level above the content folder. If the "../" address were
    // followed there would be no finding, so the expected "not on this disk" shows that the lookup
    // stays below the folder.
    Write(content.path().parent_path() / "outside.png", Png(8, 8, 255));
    ExpectMediaFindings(cases, content.path());
    // The file is outside the temporary folder, so that folder's own clean-up does not reach it.
    fs::remove(content.path().parent_path() / "outside.png");
}

// Two frames of a test pattern, made at test time.
void WriteClip(const fs::path& file, const std::string& size) {
    // Needs the ffmpeg program with its libx264 encoder on the path. The size is written as
    // "64x48", and both sides have to be even because yuv420p halves the colour planes. Quotes
    // keep a path with spaces in one piece.
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=" + size +
                                ":rate=10 -frames:v 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" +
                                file.string() + "'";
    // A missing program or a failed encode gives a status other than 0, and the command is printed
    // so that it can be tried by hand.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(Validate, PicturesAndClipsOverTheModulesLimitsAreErrorsNamingSizeLimitAndSetting) {
    // The limits are lowered so that tiny files can cross them. The settings belong to the whole
    // process and must be in place before validation, which reads them.
    engine::Settings::Current().Set(engine::setting::kImageMaxSide, "32");
    engine::Settings::Current().Set(engine::setting::kVideoMaxFrameSide, "48");
    kestro::test::TempDir content;
    // The limit itself is allowed: 32x32 passes and 33x8 does not. The 40x8 picture is also fully
    // transparent, yet one finding is expected, about its size. The 8x40 one shows that height
    // counts as well as width and that JPEG files are measured too.
    Write(content.path() / "edge.png", Png(32, 32, 255));
    Write(content.path() / "wide.png", Png(33, 8, 255));
    Write(content.path() / "wide_clear.png", Png(40, 8, 0));
    engine::Texture tall(8, 40);
    Write(content.path() / "tall.jpg", backends::graphics::EncodeJpeg(tall));
    WriteClip(content.path() / "edge.mp4", "48x48");
    WriteClip(content.path() / "wide.mp4", "64x48");
    const MediaCase cases[] = {
        {"IMAGE", "ar_image_url", "edge.png", ""},
        {"IMAGE", "ar_image_url", "wide.png",
         "is 33x8 pixels, over the module's limit of 32 pixels a side (setting image_max_side): the module would "
         "refuse it"},
        {"IMAGE", "ar_image_url", "wide_clear.png", "is 40x8 pixels, over the module's limit of 32"},
        {"IMAGE", "ar_image_url", "tall.jpg", "is 8x40 pixels, over the module's limit of 32"},
        {"VIDEO", "ar_video_url", "edge.mp4", ""},
        {"VIDEO", "ar_video_url", "wide.mp4",
         "video frame 64x48 is larger than the limit of 48 pixels a side (video_max_frame_side)"},
    };
    ExpectMediaFindings(cases, content.path());
    // Clears the settings so that tests run later in this process do not meet the tiny limits.
    engine::Settings::Current().Clear();
}

TEST(Validate, OnlineFetchesHttpsPicturesAndSaysWhatItDidNotCheck) {
    kestro::content::ContentServer server;
    server.ServeBytes("/clear.png", Png(16, 16, 0), "image/png");
    server.ServeBytes("/good.png", Png(16, 16, 255), "image/png");
    server.ServeDirectory("/video", fs::path(KESTRO_SOURCE_DIR) / "content/portal/video");
    // The local server's certificate is signed by its own authority, so the https fetches fail
    // unless that authority's file is set here first.
    engine::Settings::Current().Set(engine::setting::kCaBundle, server.caFile());
    // A good picture stands in as the page of all five markers, so that findings about the second
    // address of each are not mixed with trouble at the first.
    const std::string page = server.baseUrl() + "/good.png";
    const std::string doc = Markers({Marker("IMAGE", "ar_image_url", server.baseUrl() + "/clear.png", page),
                                     Marker("IMAGE", "ar_image_url", server.baseUrl() + "/good.png", page),
                                     Marker("IMAGE", "ar_image_url", server.baseUrl() + "/gone.png", page),
                                     Marker("VIDEO", "ar_video_url", server.baseUrl() + "/video/dome.mp4", page),
                                     Marker("VIDEO", "ar_video_url", server.baseUrl() + "/good.png.mp4", page)});
    host::ValidateOptions online;
    online.online = true;
    const auto fetched = host::ValidateText(doc, "markers", nullptr, online);
    // Reset before the assertions, since a failing ASSERT leaves the test at once and would
    // otherwise leave the bundle set for later tests.
    engine::Settings::Current().Set(engine::setting::kCaBundle, "");
    ASSERT_NE(At(fetched, "$.data[0].ar_image_url"), nullptr);
    EXPECT_NE(At(fetched, "$.data[0].ar_image_url")->message.find("fully transparent"), std::string::npos);
    EXPECT_EQ(At(fetched, "$.data[1].ar_image_url"), nullptr);
    ASSERT_NE(At(fetched, "$.data[2].ar_image_url"), nullptr);
    EXPECT_NE(At(fetched, "$.data[2].ar_image_url")->message.find("404 Not Found"), std::string::npos);
    EXPECT_EQ(At(fetched, "$.data[3].ar_video_url"), nullptr) << "a clip over https, verified with the CA bundle";
    ASSERT_NE(At(fetched, "$.data[4].ar_video_url"), nullptr);
    EXPECT_NE(At(fetched, "$.data[4].ar_video_url")->message.find("is not a clip the module can play"),
              std::string::npos);

    // The same document without the online option must raise no error, not even for the addresses
    // that failed above, because they are not fetched.
    const auto offline = host::ValidateText(doc, "markers", nullptr);
    EXPECT_EQ(Errors(offline), 0);
    const auto* note = At(offline, "$");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->info);
    // Five markers with a page and a picture or clip each make the 10 addresses. What was not
    // checked is told in one note at the root.
    EXPECT_TRUE(note->message.starts_with("10 picture and clip addresses not checked")) << note->message;
    EXPECT_NE(note->message.find("--online"), std::string::npos);
}

TEST(Validate, AModelMarkerIsToldThatTheModuleHoldsNoModels) {
    // The value of ar_model_url is a plain name here, not an address. It must be quoted back in a
    // warning, so the document would still be accepted.
    const auto findings = host::ValidateText(Markers({Marker("MODEL", "ar_model_url", "trophy")}), "markers", nullptr);
    const auto* f = At(findings, "$.data[0].ar_model_url");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->error);
    EXPECT_NE(f->message.find("\"trophy\""), std::string::npos);
}

TEST(Validate, ExitCodesTellAcceptedFromProblemsFromUsage) {
    kestro::test::TempDir dir;
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before anything reads it.
    std::ofstream(dir.path() / "ok.json") << R"({"data": [{"marker_name": "a", "marker_url": "https://m/a.jpg",
        "trackable_type": "CTA_WEBSITE", "cta_website_url": "https://x"}]})";
    std::ofstream(dir.path() / "bad.json") << R"({"data": [{"marker_name": "", "trackable_type": "VIDEO"}]})";
    host::ValidateOptions missingContent;
    missingContent.contentDir = dir.path() / "nowhere";
    // Status 1 means that the document was read and has errors. Status 2 means that it could not
    // be judged: an unknown kind, an absent file or a content folder that does not exist. The good
    // file appears under both 0 and 2, so the difference comes from the arguments.
    const struct {
        const char* file;
        const char* kind;
        host::ValidateOptions options;
        int exit;
    } cases[] = {
        {"ok.json", "markers", {}, 0},
        {"bad.json", "markers", {}, 1},
        {"ok.json", "recipes", {}, 2},
        {"absent.json", "markers", {}, 2},
        {"ok.json", "markers", missingContent, 2},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        EXPECT_EQ(host::ValidateDocument(dir.path() / c.file, c.kind, c.options, out), c.exit)
            << c.file << " " << c.kind;
    }
}

// Hotspots on `spots` spots, one after another; each spot holds hotspots / spots of them.
std::string CrowdedPortal(int hotspots, const std::vector<double>& spots = {0.5}) {
    std::string list;
    // The product is taken before the division so that whole numbers pick the spot. With 100,000
    // hotspots on two spots, i = 49,999 gives 99,998 / 100,000 = 0 and i = 50,000 gives 1.
    for (int i = 0; i < hotspots; ++i)
        list += std::string(i ? "," : "") + R"({"u": )" + std::to_string(spots[i * spots.size() / hotspots]) +
                R"(, "v": 0.5, "contentType": "website", "websiteURL": "https://a"})";
    return R"({"global": {}, "portal": {"sponsor": {}, "bookATour": {}, "splash": {}, "instructions": {},
        "hotspotTreshold": 0.01, "hexParentScaleVector": "1,1,1", "hexParentRotationVector": "0,0,0",
        "hexParentPosition": "0,0,0", "skydomeScale": "1,1,1", "skydomeRotation": "0,0,0", "hotspots": [)" +
           list + "]}}";
}

TEST(Validate, HugeDocumentsGiveABoundedListWithASummary) {
    // Two sizes ten times apart are held to the same limit below, which shows that the list does
    // not grow with the document.
    for (int n : {10'000, 100'000}) {
        SCOPED_TRACE(n);
        const auto findings = host::ValidateText(CrowdedPortal(n), "portal", nullptr);
        EXPECT_LE(findings.size(), std::size_t{3 * host::FindingList::kShownPerPattern});
        long overlaps = 0;
        // The prefix matches numbered paths and the "[*]" summary alike. Adding the counts instead
        // of the findings therefore includes overlaps that were not listed: 9,999 for 10,000
        // hotspots.
        for (const auto& f : findings)
            if (f.path.starts_with("$.portal.hotspots[")) overlaps += f.count;
        EXPECT_EQ(overlaps, n - 1) << "each hotspot after the first overlaps it, and is counted once";
        const auto* summary = At(findings, "$.portal.hotspots[*]");
        ASSERT_NE(summary, nullptr);
        // The summary stands for what is left after the first hotspot, which overlaps nothing
        // before it, and the findings shown one by one.
        EXPECT_EQ(summary->count, n - 1 - host::FindingList::kShownPerPattern);
        EXPECT_EQ(summary->message, std::to_string(summary->count) + " more like the above, not shown");
    }

    // Two crowds in neighbouring bins that do not reach each other: each overlaps only its own first.
    const auto crowds = host::ValidateText(CrowdedPortal(100'000, {0.5, 0.539}), "portal", nullptr);
    long overlaps = 0;
    for (const auto& f : crowds)
        if (f.path.starts_with("$.portal.hotspots[")) overlaps += f.count;
    // Each crowd holds 50,000 hotspots and its first has nothing to overlap, which leaves 49,999
    // twice, or 99,998. One overlap between the crowds would add to that.
    EXPECT_EQ(overlaps, 100'000 - 2);
}

TEST(Validate, OverlapsNameTheEarliestHotspotAcrossBinEdges) {
    const std::string doc =
        R"({"global": {}, "portal": {"sponsor": {}, "bookATour": {}, "splash": {}, "instructions": {},
        "hotspotTreshold": 0.05, "hexParentScaleVector": "1,1,1", "hexParentRotationVector": "0,0,0",
        "hexParentPosition": "0,0,0", "skydomeScale": "1,1,1", "skydomeRotation": "0,0,0", "hotspots": [
        {"u": 0.099, "v": 0.5}, {"u": 0.9, "v": 0.9}, {"u": 0.101, "v": 0.45}, {"u": 0.95, "v": 0.81}, {"u": 0.3, "v": 0.3},
        {"u": 0.12, "v": 0.52}]}})";
    std::map<std::string, std::string> overlaps;
    // The prefix is 17 characters long, so this takes the digit after it. One digit is enough
    // because the document has six hotspots, 0 to 5. Other findings about these bare records are
    // passed over.
    for (const auto& f : host::ValidateText(doc, "portal", nullptr))
        if (f.message.starts_with("overlaps hotspot ")) overlaps[f.path] = f.message.substr(17, 1);
    // Hotspots 0 and 2, at u 0.099 and 0.101, lie on either side of 0.1 and must still meet.
    // Hotspot 5 is near both and must name 0, the earlier. Hotspots 1 and 3 differ by 0.05 in u
    // and 0.09 in v and count as overlapping, so the reach is wider than the threshold of 0.05.
    // Hotspot 4 stands alone and must be missing from the map.
    EXPECT_EQ(overlaps,
              (std::map<std::string, std::string>{
                  {"$.portal.hotspots[2]", "0"}, {"$.portal.hotspots[3]", "1"}, {"$.portal.hotspots[5]", "0"}}));
}

}  // namespace

}  // namespace kestro::test
