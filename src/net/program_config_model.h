#pragma once

#include <string>
#include <vector>

// The records of the game-day program's configuration document. Absent keys keep the initial
// values below, so a document that lacks a block the hunt reads still yields an empty record
// rather than nothing to read.
namespace GamedayProgram {

struct Global {
    std::string errorMessage;
    int totalImages = 0;
    bool useCache = false;
    std::string crc;

    template <class F>
    void Fields(F& f) {
        f("errorMessage", errorMessage);
        f("totalImages", totalImages);
        f("useCache", useCache);
        f("crc", crc);
    }
};

// Absolute URLs without a query part: the fetchers append one that begins with "?".
struct Endpoints {
    std::string markerServer;
    std::string onboardingServer;
    std::string checkpointsServer;
    std::string ssoProfile;
    std::string score;

    template <class F>
    void Fields(F& f) {
        f("markerServer", markerServer);
        f("onboardingServer", onboardingServer);
        f("checkpointsServer", checkpointsServer);
        f("ssoProfile", ssoProfile);
        f("score", score);
    }
};

struct AR_Canvas {
    std::string position;
    std::string scale;
    std::string rotation;

    template <class F>
    void Fields(F& f) {
        f("position", position);
        f("scale", scale);
        f("rotation", rotation);
    }
};

struct PlayersDetail {
    std::string name;
    std::vector<std::string> poses;

    template <class F>
    void Fields(F& f) {
        f("name", name);
        f("poses", poses);
    }
};

struct Players {
    std::vector<PlayersDetail> en;
    std::vector<PlayersDetail> fr;

    template <class F>
    void Fields(F& f) {
        f("en", en);
        f("fr", fr);
    }
};

struct Textures {
    std::string mediaSaved;
    std::string cyclePoses;
    std::string btnCamera;
    std::string tapToActivate;
    std::string watermark;

    template <class F>
    void Fields(F& f) {
        f("mediaSaved", mediaSaved);
        f("cyclePoses", cyclePoses);
        f("btnCamera", btnCamera);
        f("tapToActivate", tapToActivate);
        f("watermark", watermark);
    }
};

struct Assets {
    Textures en;
    Textures fr;

    template <class F>
    void Fields(F& f) {
        f("en", en);
        f("fr", fr);
    }
};

struct StringsList {
    std::string dropdownLabel;
    std::string internetWarningTxt;
    std::string loading;

    template <class F>
    void Fields(F& f) {
        f("dropdownLabel", dropdownLabel);
        f("internetWarningTxt", internetWarningTxt);
        f("loading", loading);
    }
};

struct String {
    StringsList en;
    StringsList fr;

    template <class F>
    void Fields(F& f) {
        f("en", en);
        f("fr", fr);
    }
};

struct GreenScreen {
    std::string banner;
    AR_Canvas ar_canvas;
    float coolDownTime = 0.0f;
    Players players;
    Assets assets;
    String strings;

    template <class F>
    void Fields(F& f) {
        f("banner", banner);
        f("ar_canvas", ar_canvas);
        f("coolDownTime", coolDownTime);
        f("players", players);
        f("assets", assets);
        f("strings", strings);
    }
};

struct ConfigModel {
    Global global;
    Endpoints endpoints;
    GreenScreen greenScreen;

    template <class F>
    void Fields(F& f) {
        f("global", global);
        f("endpoints", endpoints);
        f("greenScreen", greenScreen);
    }
};

// A full-screen image in device-class variants; the argument of the hunt image widget's
// device-class operation, which reads only parentUrl. No field of the document has this type.
struct MultipleScreenAssets {
    std::string parentUrl;
    std::string iphonex;
    std::string iphone6p7p;
    std::string iphone67;
    std::string iphone5;
    std::string iphone4;
    std::string ipad;
    std::string ipadretina;
    std::string android;

    template <class F>
    void Fields(F& f) {
        f("parentUrl", parentUrl);
        f("iphonex", iphonex);
        f("iphone6p7p", iphone6p7p);
        f("iphone67", iphone67);
        f("iphone5", iphone5);
        f("iphone4", iphone4);
        f("ipad", ipad);
        f("ipadretina", ipadretina);
        f("android", android);
    }
};

}  // namespace GamedayProgram
