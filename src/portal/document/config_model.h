#pragma once

#include <optional>
#include <string>
#include <vector>

// The portal configuration document. Every key is optional in the JSON: an absent text stays
// without a value (distinct from an empty text), numbers stay 0, flags false, records and
// lists absent. The records the scene cannot run without are checked by MissingRequiredRecord.
namespace Portal {

struct button {
    bool isActive = false;
    std::optional<std::string> url;
    std::optional<std::string> cta;

    template <class F>
    void Fields(F& f) {
        f("isActive", isActive);
        f("url", url);
        f("cta", cta);
    }
};

// A full-screen image in several device-class variants: parentUrl + class name + "." + format.
struct MultipleScreenAssets {
    std::optional<std::string> format;
    bool isActive = false;
    std::optional<std::string> parentUrl;

    template <class F>
    void Fields(F& f) {
        f("format", format);
        f("isActive", isActive);
        f("parentUrl", parentUrl);
    }
};

struct hotspotComponent {
    float u = 0.0f;
    float v = 0.0f;
    std::optional<std::string> contentType;
    std::optional<std::string> imageURL;
    std::optional<std::string> websiteURL;
    std::optional<std::string> videoURL;
    std::optional<std::string> scale;

    template <class F>
    void Fields(F& f) {
        f("u", u);
        f("v", v);
        f("contentType", contentType);
        f("imageURL", imageURL);
        f("websiteURL", websiteURL);
        f("videoURL", videoURL);
        f("scale", scale);
    }
};

struct portal {
    int totalNumberOfImages = 0;
    float portalOffset = 0.0f;
    float hexParentScale = 0.0f;
    std::optional<std::string> hexParentScaleVector;
    std::optional<std::string> hexParentRotationVector;
    std::optional<std::string> hexParentPosition;
    std::optional<std::string> skydomeScale;
    std::optional<std::string> skydomeRotation;
    float hexParentAnimTime = 0.0f;
    std::optional<std::string> mediaSavedText;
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
    std::optional<std::vector<hotspotComponent>> hotspots;
    float hotspotTreshold = 0.0f;

    template <class F>
    void Fields(F& f) {
        f("totalNumberOfImages", totalNumberOfImages);
        f("portalOffset", portalOffset);
        f("hexParentScale", hexParentScale);
        f("hexParentScaleVector", hexParentScaleVector);
        f("hexParentRotationVector", hexParentRotationVector);
        f("hexParentPosition", hexParentPosition);
        f("skydomeScale", skydomeScale);
        f("skydomeRotation", skydomeRotation);
        f("hexParentAnimTime", hexParentAnimTime);
        f("mediaSavedText", mediaSavedText);
        f("skydomeImage", skydomeImage);
        f("skydomeVideo", skydomeVideo);
        f("isSkydomeVideo", isSkydomeVideo);
        f("headline", headline);
        f("generate", generate);
        f("capture", capture);
        f("portalAnim", portalAnim);
        f("portalDoor", portalDoor);
        f("sponsor", sponsor);
        f("bookATour", bookATour);
        f("splash", splash);
        f("instructions", instructions);
        f("hotspots", hotspots);
        f("hotspotTreshold", hotspotTreshold);
    }
};

struct endpoints {
    std::optional<std::string> score;
    std::optional<std::string> leaderboard;

    template <class F>
    void Fields(F& f) {
        f("score", score);
        f("leaderboard", leaderboard);
    }
};

// Settings of an experience this module does not run; mapped so the document stays whole.
struct tyreGame {
    int totalNumberOfImages = 0;
    std::optional<button> sponsor;
    std::optional<MultipleScreenAssets> splash;
    std::optional<MultipleScreenAssets> instructions;
    std::optional<button> enterToWin;
    std::optional<Portal::endpoints> endpoints;

    template <class F>
    void Fields(F& f) {
        f("totalNumberOfImages", totalNumberOfImages);
        f("sponsor", sponsor);
        f("splash", splash);
        f("instructions", instructions);
        f("enterToWin", enterToWin);
        f("endpoints", endpoints);
    }
};

struct Global {
    std::optional<std::string> errorMessage;
    std::optional<std::string> crc;
    bool useCache = false;

    template <class F>
    void Fields(F& f) {
        f("errorMessage", errorMessage);
        f("crc", crc);
        f("useCache", useCache);
    }
};

struct ConfigModel {
    std::optional<Portal::Global> global;
    std::optional<Portal::portal> portal;
    std::optional<Portal::tyreGame> tyreGame;

    template <class F>
    void Fields(F& f) {
        f("global", global);
        f("portal", portal);
        f("tyreGame", tyreGame);
    }
};

}  // namespace Portal
