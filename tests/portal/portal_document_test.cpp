/*
 * Turns one JSON text into a ConfigModel and checks what the portal code derives from it: which
 * fields hold a value, which required record is reported missing, and which pictures are requested
 * in what order. Map is the common entry. Variants are made by editing a parsed nlohmann::json
 * tree and dumping it back to text, so they pass through the same mapping as the full document.
 * The last test leaves JSON aside and follows the shared Config::Instance slot through two loads
 * of a bare scene.
 */
#include <string>

#include <gtest/gtest.h>

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/json/json_record.h"
#include "kestro/portal/document/config.h"
#include "kestro/portal/document/config_model.h"
#include "kestro/portal/document/requested_images.h"
#include "kestro/portal/document/required_records.h"

namespace kestro::test {

namespace {

// Several tests lean on details of this text: mediaSavedText and the bookATour cta are empty
// strings, the second hotspot lacks contentType, imageURL and scale, and the splash is inactive
// yet still has a picture to request. Changing one of these can empty a check of its meaning
// without making it fail.
const char* const kFullDocument = R"({
  "global": {"errorMessage": "oops", "crc": "abc1", "useCache": true},
  "portal": {
    "totalNumberOfImages": 7,
    "portalOffset": 1.5,
    "hexParentScale": 2,
    "hexParentScaleVector": "1,1,1",
    "hexParentRotationVector": "0,90,0",
    "hexParentPosition": "0,0,2",
    "skydomeScale": "10,10,10",
    "skydomeRotation": "0,180,0",
    "hexParentAnimTime": 0.75,
    "mediaSavedText": "",
    "skydomeImage": "https://cdn.example/dome.jpg",
    "skydomeVideo": "https://cdn.example/dome.mp4",
    "isSkydomeVideo": true,
    "headline": "https://cdn.example/headline.png",
    "generate": "https://cdn.example/generate.png",
    "capture": "https://cdn.example/capture.png",
    "portalAnim": "https://cdn.example/anim.mp4",
    "portalDoor": "https://cdn.example/door.png",
    "sponsor": {"isActive": true, "url": "https://cdn.example/sponsor.png", "cta": "https://sponsor.example"},
    "bookATour": {"isActive": true, "cta": ""},
    "splash": {"format": "png", "isActive": false, "parentUrl": "https://cdn.example/splash_"},
    "instructions": {"format": "jpg", "isActive": true, "parentUrl": "https://cdn.example/instr_"},
    "hotspots": [
      {"u": 0.25, "v": 0.5, "contentType": "image", "imageURL": "https://cdn.example/h1.png",
       "websiteURL": "https://site.example", "scale": "2,2,2"},
      {"u": 0.75, "v": 0.1, "videoURL": "https://cdn.example/h2.mp4"}
    ],
    "hotspotTreshold": 0.05,
    "somethingNew": 3
  },
  "tyreGame": {
    "totalNumberOfImages": 2,
    "sponsor": {"isActive": false},
    "enterToWin": {"cta": "https://win.example"},
    "endpoints": {"score": "https://api.example/score", "leaderboard": "https://api.example/board"}
  }
})";

// Uses EXPECT because gtest's ASSERT macros need a function returning void; after a failure the
// caller goes on with whatever was filled in. Success here means that the text was mapped at all:
// a field of the wrong type still gives a true result and is listed in typeErrors, which this
// helper does not look at.
Portal::ConfigModel Map(const std::string& text) {
    Portal::ConfigModel model;
    const auto result = platform::json::FromJson(text, model);
    EXPECT_TRUE(result) << result.error;
    return model;
}

TEST(PortalDocument, MapsEveryFieldAndKeepsEmptyTextApartFromNoText) {
    const auto model = Map(kFullDocument);
    // The lines below dereference these optionals, which is undefined for an empty one, so the
    // test has to stop here when a record is missing.
    ASSERT_TRUE(model.global && model.portal && model.tyreGame);
    EXPECT_EQ(model.global->crc, "abc1");
    EXPECT_TRUE(model.global->useCache);
    EXPECT_EQ(model.global->errorMessage, "oops");

    const auto& p = *model.portal;
    EXPECT_EQ(p.totalNumberOfImages, 7);
    EXPECT_FLOAT_EQ(p.hexParentScale, 2.0f);
    EXPECT_EQ(p.hexParentRotationVector, "0,90,0");
    EXPECT_EQ(p.skydomeRotation, "0,180,0");
    EXPECT_TRUE(p.isSkydomeVideo);
    EXPECT_EQ(p.portalDoor, "https://cdn.example/door.png");
    EXPECT_FLOAT_EQ(p.hotspotTreshold, 0.05f);

    // Present but empty is a value; absent is none.
    ASSERT_TRUE(p.mediaSavedText.has_value());
    EXPECT_EQ(*p.mediaSavedText, "");
    ASSERT_TRUE(p.bookATour.has_value());
    // Comparing whole optionals tells an empty string from no value, and fails cleanly without
    // dereferencing when cta is absent.
    EXPECT_EQ(p.bookATour->cta, std::optional<std::string>(""));
    EXPECT_FALSE(p.bookATour->url.has_value());

    EXPECT_EQ(p.splash->parentUrl, "https://cdn.example/splash_");
    EXPECT_EQ(p.instructions->format, "jpg");
    EXPECT_TRUE(p.instructions->isActive);

    ASSERT_EQ(p.hotspots->size(), 2u);
    const auto& first = (*p.hotspots)[0];
    EXPECT_FLOAT_EQ(first.u, 0.25f);
    EXPECT_EQ(first.contentType, "image");
    EXPECT_EQ(first.scale, "2,2,2");
    // This element sets just u, v and videoURL, so the empty optionals below also show that
    // nothing carries over from the element before it.
    const auto& second = (*p.hotspots)[1];
    EXPECT_FALSE(second.contentType.has_value());
    EXPECT_FALSE(second.scale.has_value());
    EXPECT_FALSE(second.imageURL.has_value());
    EXPECT_EQ(second.videoURL, "https://cdn.example/h2.mp4");

    EXPECT_EQ(model.tyreGame->endpoints->leaderboard, "https://api.example/board");
    EXPECT_EQ(model.tyreGame->enterToWin->cta, "https://win.example");
    EXPECT_FALSE(model.tyreGame->splash.has_value());
}

// Reaches the same model by two routes: keys erased from the text before mapping, and fields
// cleared by hand after mapping the full text. If a missing key disturbed a neighbouring field,
// the two serialised models would differ.
TEST(PortalDocument, FieldsNothingReadsChangeNothingElse) {
    auto bare = nlohmann::json::parse(kFullDocument);
    bare.erase("tyreGame");
    bare["global"].erase("errorMessage");
    for (const char* key : {"portalOffset", "hexParentScale", "hexParentAnimTime"}) bare["portal"].erase(key);

    auto full = Map(kFullDocument);
    full.tyreGame.reset();
    full.global->errorMessage.reset();
    // Zero is what a number field holds when its key is absent, so portalOffset goes from 1.5 to 0
    // here to match the text it was erased from.
    full.portal->portalOffset = full.portal->hexParentScale = full.portal->hexParentAnimTime = 0.0f;
    EXPECT_EQ(platform::json::ToJson(Map(bare.dump())), platform::json::ToJson(full));
}

// An empty object still counts as a present record: sponsor has a value although nothing inside it
// was given, while the records left out of the text stay without one.
TEST(PortalDocument, AbsentKeysLeaveNoValueAndSetNoDefaults) {
    const auto model = Map(R"({"portal": {"sponsor": {}}})");
    EXPECT_FALSE(model.global.has_value());
    EXPECT_FALSE(model.tyreGame.has_value());
    const auto& p = *model.portal;
    EXPECT_EQ(p.totalNumberOfImages, 0);
    EXPECT_FALSE(p.isSkydomeVideo);
    EXPECT_FALSE(p.skydomeImage.has_value());
    EXPECT_FALSE(p.hotspots.has_value());
    EXPECT_FALSE(p.sponsor->isActive);
    EXPECT_FALSE(p.sponsor->url.has_value());
}

// A type mismatch is reported, not fatal: the mapping succeeds, the bad field is skipped and its
// neighbour v is still read.
TEST(PortalDocument, AWrongTypeKeepsTheFieldsInitialValueAndIsNamed) {
    Portal::ConfigModel model;
    const auto result = platform::json::FromJson(R"({"portal": {"hotspots": [{"u": "left", "v": 0.25}]}})", model);
    ASSERT_TRUE(result);
    EXPECT_EQ(result.typeErrors, std::vector<std::string>{"$.portal.hotspots[0].u: expected a number, got a string"});
    ASSERT_EQ(model.portal->hotspots->size(), 1u);
    // Compared with a freshly built component, not a literal, so the check follows the struct if
    // its initial value changes.
    EXPECT_EQ((*model.portal->hotspots)[0].u, Portal::hotspotComponent{}.u);
    EXPECT_EQ((*model.portal->hotspots)[0].v, 0.25f);
}

TEST(PortalDocument, RequiredRecordsAreNamedWhenMissing) {
    const auto complete = nlohmann::json::parse(kFullDocument);
    EXPECT_EQ(Portal::MissingRequiredRecord(Map(complete.dump())), std::nullopt);

    auto noHotspots = complete;
    noHotspots["portal"]["hotspots"] = nlohmann::json::array();
    EXPECT_EQ(Portal::MissingRequiredRecord(Map(noHotspots.dump())), std::nullopt) << "an empty list is present";

    // A null parent means that the key sits at the top level; otherwise it is erased inside that
    // parent. The row with "portal" and "splash" removes document["portal"]["splash"] and expects
    // "portal.splash".
    const struct {
        const char* parent;
        const char* key;
        const char* reported;
    } cases[] = {
        {nullptr, "global", "global"},
        {nullptr, "portal", "portal"},
        {"portal", "sponsor", "portal.sponsor"},
        {"portal", "bookATour", "portal.bookATour"},
        {"portal", "splash", "portal.splash"},
        {"portal", "instructions", "portal.instructions"},
        {"portal", "hotspots", "portal.hotspots"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row keeps exactly one record missing. Both branches of the
        // conditional below are references, so erase changes this copy itself and not a temporary.
        auto document = complete;
        (c.parent ? document[c.parent] : document).erase(c.key);
        EXPECT_EQ(Portal::MissingRequiredRecord(Map(document.dump())), std::optional<std::string>(c.reported));
    }
}

// A hotspot is listed by its contentType: the second one has none and is left out, while the added
// third is listed with an empty address. Its path says hotspots[2], the position in the document,
// not its place among the pictures.
TEST(PortalDocument, RequestedImagesAreEveryPictureTheSceneAsksForInItsOrder) {
    auto model = Map(kFullDocument);
    model.portal->hotspots->push_back({});
    model.portal->hotspots->back().contentType = "image";  // no address: asked for all the same
    using Role = Portal::RequestedImage::Role;
    // Splash and instructions addresses are put together from parentUrl, the device name and the
    // format: "splash_" plus "ipad" plus ".png". The dome picture is expected even though
    // isSkydomeVideo is true.
    const struct {
        Role role;
        std::string url;
        std::string path;
    } expected[] = {
        {Role::Sponsor, "https://cdn.example/sponsor.png", "$.portal.sponsor.url"},
        {Role::Headline, "https://cdn.example/headline.png", "$.portal.headline"},
        {Role::Generate, "https://cdn.example/generate.png", "$.portal.generate"},
        {Role::Capture, "https://cdn.example/capture.png", "$.portal.capture"},
        {Role::PortalDoor, "https://cdn.example/door.png", "$.portal.portalDoor"},
        {Role::Skydome, "https://cdn.example/dome.jpg", "$.portal.skydomeImage"},
        {Role::Splash, "https://cdn.example/splash_ipad.png", "$.portal.splash.parentUrl"},
        {Role::Instructions, "https://cdn.example/instr_ipad.jpg", "$.portal.instructions.parentUrl"},
        {Role::Hotspot, "https://cdn.example/h1.png", "$.portal.hotspots[0].imageURL"},
        {Role::Hotspot, "", "$.portal.hotspots[2].imageURL"},
    };
    const auto images = Portal::RequestedImages(*model.portal, "ipad");
    // The loop indexes the table with positions from images, so a longer list would read past its
    // end.
    ASSERT_EQ(images.size(), std::size(expected));
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(images[i].role, expected[i].role);
        EXPECT_EQ(images[i].url, expected[i].url);
        EXPECT_EQ(images[i].path, expected[i].path);
    }
}

TEST(PortalConfig, FirstHolderClaimsInstanceAndADestroyedOneLeavesItEmpty) {
    engine::Engine engine{engine::Services{}};
    Portal::Config* first = nullptr;
    Portal::Config* second = nullptr;
    // The callback runs again on a later load and assigns both pointers anew, so after the second
    // load they name the new scene's components.
    engine.RegisterScene(0, "Portal", [&](engine::Scene& scene) {
        first = &scene.CreateGameObject("Config").AttachComponent<Portal::Config>();
        second = &scene.CreateGameObject("Config (1)").AttachComponent<Portal::Config>();
    });
    engine.LoadSceneNow(0);
    EXPECT_EQ(Portal::Config::Instance.get(), first);
    EXPECT_NE(Portal::Config::Instance.get(), second);
    EXPECT_FALSE(first->ConfigModel.has_value());

    engine::Destroy(&first->gameObject());
    // The slot empties at once, without a tick, and the second holder does not move up although it
    // is still in the scene.
    EXPECT_FALSE(Portal::Config::Instance);

    engine.LoadSceneNow(0);
    EXPECT_EQ(Portal::Config::Instance.get(), first) << "the new scene's first holder claims the slot";
}

}  // namespace

}  // namespace kestro::test
