/*
 * Maps the configuration document onto plain structs, with ConfigModel at the root and its records
 * nested as optionals. Each struct's Fields hands a visitor the JSON key, a reference to the
 * member and a note on its meaning, one call per member. The visitor decides what happens to them,
 * and a nested record is passed as a single member whose own Fields describes the next level. A
 * new member therefore needs a line in Fields too, or no visitor will see it.
 */
#pragma once

#include "kestro/platform/json/field_note.h"

#include <optional>
#include <string>
#include <vector>

// The portal configuration document. Every key is optional in the JSON: an absent text stays
// without a value (distinct from an empty text), numbers stay 0, flags false, records and
// lists absent. The records the scene cannot run without are checked by MissingRequiredRecord.
namespace kestro::Portal {

// One shape serves several places, and the meaning of its members depends on the place: isActive
// governs the logos for sponsor but the button after a capture for bookATour.
struct button {
    bool isActive = false;
    std::optional<std::string> url;
    std::optional<std::string> cta;

    // f receives the members by mutable reference, so a visitor can fill the struct as well as
    // read it. The key strings are the document's contract: renaming a member is harmless,
    // changing its string is not.
    template <class F>
    void Fields(F& f) {
        f("isActive", isActive,
          "sponsor: whether both sponsor logos show; bookATour: whether its button shows after a capture");
        f("url", url,
          "sponsor: the logo picture (downloaded and counted even when isActive is false); bookATour: not read");
        f("cta", cta,
          "the page opened in the browser when the button is tapped; for bookATour an empty text does nothing");
    }
};

// A full-screen image in several device-class variants: parentUrl + class name + "." + format.
struct MultipleScreenAssets {
    // Joined without a separator after parentUrl: with parentUrl "img/splash_", format "png" and a
    // device class X the address is "img/splash_X.png". Any slash or underscore has to be part of
    // parentUrl.
    std::optional<std::string> format;
    bool isActive = false;
    std::optional<std::string> parentUrl;

    template <class F>
    void Fields(F& f) {
        f("format", format, "file extension of the variants, without the dot: \"png\"");
        f("isActive", isActive, "instructions: whether the instructions page follows the splash; splash: not read");
        f("parentUrl", parentUrl,
          "address prefix of the variants: the screen's device-class name, a dot and format are appended");
    }
};

// contentType chooses which of the addresses matter: imageURL and websiteURL together for an
// image, websiteURL alone for a website, videoURL for a video.
struct hotspotComponent {
    // Plain numbers, so an absent u or v cannot be told from a written 0 and puts the centre on
    // the edge of the picture.
    float u = 0.0f;
    float v = 0.0f;
    std::optional<std::string> contentType;
    std::optional<std::string> imageURL;
    std::optional<std::string> websiteURL;
    std::optional<std::string> videoURL;
    std::optional<std::string> scale;

    template <class F>
    void Fields(F& f) {
        f("u", u,
          "horizontal texture coordinate of the hotspot's centre on the dome picture, 0 to 1 (docs/documents.md "
          "shows where it lies)");
        f("v", v, "vertical texture coordinate of the hotspot's centre, 0 to 1");
        f("contentType", contentType, "\"image\", \"video\" or \"website\"; anything else opens the panel empty");
        f("imageURL", imageURL, "for \"image\": the picture shown; downloaded and counted when the document arrives");
        f("websiteURL", websiteURL,
          "for \"website\": the page opened at once; for \"image\": the page opened when the picture is tapped");
        f("videoURL", videoURL, "for \"video\": the clip played");
        f("scale", scale, "vector text: local scale of the panel; absent: the panel keeps its own");
    }
};

// The word "required" in the notes below enforces nothing by itself: those members are still
// optionals, and reading one without a value is undefined behaviour unless it was checked first.
struct portal {
    // Counts pictures, not mentions: one used in two places counts once. The sponsor logo belongs
    // in the count even while isActive is false, since it is downloaded all the same.
    int totalNumberOfImages = 0;
    float portalOffset = 0.0f;
    // Not the scale the frame gets; that comes from hexParentScaleVector, a text with one number
    // per axis such as "1,1,1".
    float hexParentScale = 0.0f;
    std::optional<std::string> hexParentScaleVector;
    std::optional<std::string> hexParentRotationVector;
    std::optional<std::string> hexParentPosition;
    std::optional<std::string> skydomeScale;
    std::optional<std::string> skydomeRotation;
    float hexParentAnimTime = 0.0f;
    std::optional<std::string> mediaSavedText;
    // skydomeImage is fetched even when isSkydomeVideo selects the clip, so it still takes part in
    // loading.
    std::optional<std::string> skydomeImage;
    std::optional<std::string> skydomeVideo;
    bool isSkydomeVideo = false;
    std::optional<std::string> headline;
    std::optional<std::string> generate;
    std::optional<std::string> capture;
    std::optional<std::string> portalAnim;
    std::optional<std::string> portalDoor;
    std::optional<button> sponsor;
    std::optional<button> bookATour;
    std::optional<MultipleScreenAssets> splash;
    std::optional<MultipleScreenAssets> instructions;
    // Absent and empty differ here: a document without the key lacks a required record, while an
    // empty list is a valid scene with no hotspots.
    std::optional<std::vector<hotspotComponent>> hotspots;
    // Half-width, so 0.05 around a centre at u 0.40, v 0.50 covers u 0.35 to 0.45 and v 0.45 to
    // 0.55. A second hotspot at u 0.48 overlaps it, and a tap at u 0.44 goes to whichever stands
    // first in the list. At the default 0 the squares have no area, hence the rule that it must be
    // above 0.
    float hotspotTreshold = 0.0f;

    template <class F>
    void Fields(F& f) {
        f("totalNumberOfImages", totalNumberOfImages,
          "distinct pictures that must be in the image cache before the loading screen closes");
        f("portalOffset", portalOffset, platform::json::Unread("a distance"));
        f("hexParentScale", hexParentScale, platform::json::Unread("a scale"));
        f("hexParentScaleVector", hexParentScaleVector,
          "vector text \"x,y,z\": local scale of the portal's inner frame (required)");
        f("hexParentRotationVector", hexParentRotationVector,
          "vector text: Euler angles of the inner frame, degrees (required)");
        f("hexParentPosition", hexParentPosition, "vector text: local position of the inner frame, metres (required)");
        f("skydomeScale", skydomeScale, "vector text: local scale of the dome (required)");
        f("skydomeRotation", skydomeRotation,
          "vector text: Euler angles of the dome, degrees; turns the 360-degree picture (required)");
        f("hexParentAnimTime", hexParentAnimTime, platform::json::Unread("an animation time"));
        f("mediaSavedText", mediaSavedText, "text shown after a snapshot was saved to the gallery");
        f("skydomeImage", skydomeImage,
          "the 360-degree picture (equirectangular) on the dome; always downloaded, shown unless isSkydomeVideo");
        f("skydomeVideo", skydomeVideo, "the 360-degree clip played on the dome when isSkydomeVideo is true");
        f("isSkydomeVideo", isSkydomeVideo,
          "true: the dome plays skydomeVideo, and the background audio plays, instead of skydomeImage");
        f("headline", headline, "picture in the scene's header");
        f("generate", generate, "picture of the generate-portal screen");
        f("capture", capture, "picture of the capture button");
        f("portalAnim", portalAnim, "clip of the portal's opening animation");
        f("portalDoor", portalDoor, "texture of the 3D door");
        f("sponsor", sponsor, "sponsor logo and link, in the header and on the share screen (required)");
        f("bookATour", bookATour, "book-a-tour call to action offered after a capture (required)");
        f("splash", splash, "full-screen splash picture, in device-class variants (required)");
        f("instructions", instructions, "full-screen instructions picture shown after the splash (required)");
        f("hotspots", hotspots,
          "the hotspots on the dome, in priority order: where two match, the earlier wins (required; may be empty)");
        // The key is spelled this way in the document as well; with another spelling here,
        // existing documents would leave the value at 0.
        f("hotspotTreshold", hotspotTreshold,
          "half-width of every hotspot's square, in texture-coordinate units (0 to 1); must be above 0");
    }
};

struct endpoints {
    std::optional<std::string> score;
    std::optional<std::string> leaderboard;

    template <class F>
    void Fields(F& f) {
        f("score", score, platform::json::Unread("a score address"));
        f("leaderboard", leaderboard, platform::json::Unread("a leaderboard address"));
    }
};

// Settings of an experience this module does not run; mapped so the document stays whole.
struct tyreGame {
    int totalNumberOfImages = 0;
    std::optional<button> sponsor;
    std::optional<MultipleScreenAssets> splash;
    std::optional<MultipleScreenAssets> instructions;
    std::optional<button> enterToWin;
    // Qualified because the member has the same name as its type; unqualified, the name would
    // change meaning inside the struct. ConfigModel does the same for its records.
    std::optional<Portal::endpoints> endpoints;

    template <class F>
    void Fields(F& f) {
        f("totalNumberOfImages", totalNumberOfImages, "an image count");
        f("sponsor", sponsor, "a sponsor");
        f("splash", splash, "a splash");
        f("instructions", instructions, "instructions");
        f("enterToWin", enterToWin, "a call to action");
        f("endpoints", endpoints, "addresses");
    }
};

// crc and useCache work together: images survive a restart only with useCache true and an
// unchanged crc. With useCache false the cache is emptied at each start, whatever crc says.
struct Global {
    std::optional<std::string> errorMessage;
    std::optional<std::string> crc;
    bool useCache = false;

    template <class F>
    void Fields(F& f) {
        f("errorMessage", errorMessage, platform::json::Unread("an error text"));
        f("crc", crc, "checksum of the image set: a change empties the image cache before anything is downloaded");
        f("useCache", useCache,
          "true: keep downloaded images on disk while crc is unchanged; false: empty the cache at every start");
    }
};

// global and portal are both needed by the scene, yet either may be without a value after reading,
// so check them before following them.
struct ConfigModel {
    std::optional<Portal::Global> global;
    std::optional<Portal::portal> portal;
    std::optional<Portal::tyreGame> tyreGame;

    template <class F>
    void Fields(F& f) {
        f("global", global, "cache control (required)");
        f("portal", portal, "everything the portal scene uses (required)");
        f("tyreGame", tyreGame, platform::json::Unread("settings of an experience this module does not run"));
    }
};

}  // namespace kestro::Portal
