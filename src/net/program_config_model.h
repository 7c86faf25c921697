/*
 * Holds the configuration document as nested plain records, from ConfigModel at the top down to
 * single texts. Each record lists its keys in Fields, where a visitor receives the key, a
 * reference to the member and usually a note. Nested records and lists are handed over like plain
 * values, so the visitor has to descend into them itself. Spelling of the keys is part of the
 * document's format, and a renamed key would leave its member at the initial value.
 */
#pragma once

#include "kestro/platform/json/field_note.h"

#include <string>
#include <vector>

// The records of the game-day program's configuration document. Absent keys keep the initial
// values below, so a document that lacks a block the hunt reads still yields an empty record
// rather than nothing to read.
namespace kestro::GamedayProgram {

struct Global {
    std::string errorMessage;
    int totalImages = 0;
    // A document without this key counts as false, which means the image cache is emptied at
    // start.
    bool useCache = false;
    std::string crc;

    template <class F>
    void Fields(F& f) {
        f("errorMessage", errorMessage, platform::json::Unread("an error text"));
        f("totalImages", totalImages, platform::json::Unread("an image count; the hunt waits for no images"));
        f("useCache", useCache,
          "true: keep downloaded images on disk while crc is unchanged; false: empty the cache at start");
        f("crc", crc, "checksum of the image set: a change empties the image cache");
    }
};

// Absolute URLs without a query part: the fetchers append one that begins with "?".
struct Endpoints {
    // A query already present would break the request: "?a=1" followed by the appended
    // "?app_id=..." has a second question mark instead of "&".
    std::string markerServer;
    std::string onboardingServer;
    // Two fetchers, for checkpoints and for players, point at this member.
    std::string checkpointsServer;
    std::string ssoProfile;
    std::string score;

    template <class F>
    void Fields(F& f) {
        f("markerServer", markerServer, "address of the markers feed; the module appends ?app_id=CLIENT");
        f("onboardingServer", onboardingServer,
          "address of the onboarding feed; the module appends ?app_id=CLIENT&language=CODE");
        f("checkpointsServer", checkpointsServer,
          "address of the checkpoints feed; the players feed is fetched from the same address");
        f("ssoProfile", ssoProfile,
          "address of the user profile: read with a GET carrying the sign-on ticket, written with a POST");
        f("score", score, "address of the score request, before the ?ts= query the module appends");
    }
};

struct AR_Canvas {
    // Kept as text, as are the scale and rotation; nothing in these records turns them into
    // numbers.
    std::string position;
    std::string scale;
    std::string rotation;

    template <class F>
    void Fields(F& f) {
        f("position", position, "vector text");
        f("scale", scale, "vector text");
        f("rotation", rotation, "vector text");
    }
};

struct PlayersDetail {
    std::string name;
    std::vector<std::string> poses;

    template <class F>
    void Fields(F& f) {
        f("name", name, platform::json::Unread("the player's name"));
        f("poses", poses, platform::json::Unread("names of the player's poses"));
    }
};

struct Players {
    // Each language has its own full list, and a language missing from the document leaves an
    // empty one.
    std::vector<PlayersDetail> en;
    std::vector<PlayersDetail> fr;

    template <class F>
    void Fields(F& f) {
        f("en", en, "English player list");
        f("fr", fr, "French player list");
    }
};

struct Textures {
    // Picture addresses, each empty until the document supplies it.
    std::string mediaSaved;
    std::string cyclePoses;
    std::string btnCamera;
    std::string tapToActivate;
    std::string watermark;

    template <class F>
    void Fields(F& f) {
        f("mediaSaved", mediaSaved, "picture of the media-saved notice");
        f("cyclePoses", cyclePoses, "picture of the cycle-poses control");
        f("btnCamera", btnCamera, "picture of the camera button");
        f("tapToActivate", tapToActivate, "picture of the tap-to-activate prompt");
        f("watermark", watermark, "watermark picture");
    }
};

struct Assets {
    // The locales "en-US" and "de" both take this block, while "fr-CA" takes the other. These
    // records do no falling back, so a text missing from one language stays empty even if the
    // other has it.
    Textures en;
    Textures fr;

    template <class F>
    void Fields(F& f) {
        f("en", en, "English pictures (every locale but fr-...)");
        f("fr", fr, "French pictures (locale fr or fr-...)");
    }
};

struct StringsList {
    std::string dropdownLabel;
    std::string internetWarningTxt;
    std::string loading;

    template <class F>
    void Fields(F& f) {
        f("dropdownLabel", dropdownLabel, "label of the language drop-down");
        f("internetWarningTxt", internetWarningTxt, "the no-internet warning");
        f("loading", loading, "the loading indicator's text");
    }
};

// A record of this namespace, not a text type; plain texts here are std::string.
struct String {
    StringsList en;
    StringsList fr;

    template <class F>
    void Fields(F& f) {
        f("en", en, "English texts (every locale but fr-...)");
        f("fr", fr, "French texts (locale fr or fr-...)");
    }
};

// Members are held by value, so the record types they use must be defined above this one.
struct GreenScreen {
    std::string banner;
    AR_Canvas ar_canvas;
    float coolDownTime = 0.0f;
    Players players;
    Assets assets;
    String strings;

    template <class F>
    void Fields(F& f) {
        f("banner", banner, platform::json::Unread("a banner text"));
        f("ar_canvas", ar_canvas, platform::json::Unread("placement texts of an AR canvas"));
        f("coolDownTime", coolDownTime, platform::json::Unread("a cool-down time"));
        f("players", players, "player lists by language; the language picks one, nothing shows it");
        f("assets", assets, "interface pictures by language");
        f("strings", strings, "interface texts by language");
    }
};

// Config has a member of the same name, so code inside that class must write
// GamedayProgram::ConfigModel to mean this type.
struct ConfigModel {
    Global global;
    Endpoints endpoints;
    GreenScreen greenScreen;

    template <class F>
    void Fields(F& f) {
        f("global", global, "cache control");
        f("endpoints", endpoints, "the feeds' and requests' addresses");
        f("greenScreen", greenScreen, "the hunt's interface pictures and texts, by language");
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
        // No notes are given here, so a visitor used on this record must also accept a call with
        // just a key and a member.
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

}  // namespace kestro::GamedayProgram
