/*
 * Runs the hunt scene in a test world whose web content comes from a local server and whose media
 * lengths come from a table. The constructor swaps in the table and points the stored
 * configuration address at the server. A test then serves the feeds it needs, calls Start to load
 * the scene, and uses the waiting helpers to run frames until a condition holds. The lookup
 * helpers read the scene pointer that Start sets, so they work only after it.
 */
#include "hunt_fixture.h"

#include <chrono>
#include <thread>

#include "kestro/images/gameday_image_downloader.h"
#include "kestro/platform/http/http_client.h"
#include "kestro/platform/storage/key_value_store.h"
#include "kestro/program/hunt_scene.h"
#include "support/safety_deadline.h"

namespace kestro::test {
namespace {

// A probe that has finished before anyone asks. It owns its copy of the result, so the reference
// from info stays valid as long as the answer itself.
class Answer : public platform::MediaProbe::Pending {
public:
    explicit Answer(platform::MediaInfo info) : info_(std::move(info)) {}
    bool ready() const override { return true; }
    const platform::MediaInfo& info() const override { return info_; }

private:
    platform::MediaInfo info_;
};

// Called from the constructor's initializer list to put the server's CA file into the options
// before the world is built from them. This depends on server being declared before world in the
// class.
TestWorld::Options Trusting(const content::ContentServer& server, TestWorld::Options options) {
    options.caFile = server.caFile();
    return options;
}

content::Response Json(const std::string& body, int delayMs) {
    content::Response response;
    response.body = body;
    response.delayMs = delayMs;
    return response;
}

}  // namespace

// Adding the same address again replaces its earlier entry.
void ClipTable::Add(const std::string& url, int width, int height, double seconds) {
    platform::MediaInfo info;
    info.ok = true;
    info.width = width;
    info.height = height;
    info.duration = seconds;
    clips_[url] = info;
}

// Every request is recorded before the lookup, including repeats and unknown addresses, so probed
// shows the exact order of calls. The flag is ignored.
std::shared_ptr<platform::MediaProbe::Pending> ClipTable::Probe(const std::string& url, bool) {
    probed.push_back(url);
    const auto found = clips_.find(url);
    if (found != clips_.end()) return std::make_shared<Answer>(found->second);
    platform::MediaInfo missing;
    missing.error = "no such clip";
    return std::make_shared<Answer>(missing);
}

HuntTest::HuntTest(TestWorld::Options screen) : world(Trusting(server, std::move(screen))) {
    // The lookup is static and outlives a single test, so it is emptied here and again in the
    // destructor to keep entries from reaching the next test.
    GamedayProgram::ImageDownloader::ModelAssetLookup.clear();
    // The world's own probe is remembered before the table replaces it, which lets UseFfmpegProbe
    // put it back.
    ffmpeg = world.engine().services().media;
    world.engine().services().media = &clips;
    // Start loads the scene by this same number, so the two have to agree.
    world.engine().RegisterScene(2, "Hunt", GamedayProgram::BuildHuntScene);
    world.store().SetString("kestro_config", Url("/config.json"));
    world.store().SetString("app_id", "KTR_ODL");
    server.ServeText("/profile", R"({"Entry":[]})");
}

HuntTest::~HuntTest() { GamedayProgram::ImageDownloader::ModelAssetLookup.clear(); }

// Builds a new document on each call, so a test can change a field, such as the checksum, and
// serve the result. The texture addresses follow the language, for example "/en/watermark.png",
// but no picture is served here.
nlohmann::json HuntTest::ConfigDocument() const {
    auto textures = [&](const std::string& language) {
        return nlohmann::json{{"mediaSaved", Url("/" + language + "/mediaSaved.png")},
                              {"cyclePoses", Url("/" + language + "/cyclePoses.png")},
                              {"btnCamera", Url("/" + language + "/btnCamera.png")},
                              {"tapToActivate", Url("/" + language + "/tapToActivate.png")},
                              {"watermark", Url("/" + language + "/watermark.png")}};
    };
    return {
        {"global", {{"useCache", true}, {"crc", "c1"}}},
        {"endpoints",
         {{"markerServer", Url("/markers")},
          {"onboardingServer", Url("/onboarding")},
          {"checkpointsServer", Url("/checkpoints")},
          {"ssoProfile", Url("/profile")},
          {"score", Url("/score")}}},
        {"greenScreen",
         {{"players", {{"en", {{{"name", "Number 9"}}}}, {"fr", {{{"name", "Numéro 9"}}}}}},
          {"assets", {{"en", textures("en")}, {"fr", textures("fr")}}},
          {"strings",
           {{"en", {{"dropdownLabel", "Language"}, {"internetWarningTxt", "No internet"}, {"loading", "Loading..."}}},
            {"fr",
             {{"dropdownLabel", "Langue"}, {"internetWarningTxt", "Pas d'internet"}, {"loading", "Chargement..."}}}}}}},
    };
}

void HuntTest::ServeConfig(const nlohmann::json& document) { server.ServeText("/config.json", document.dump()); }

void HuntTest::ServeMarkers(const std::vector<MarkerRecord>& records, int delayMs) {
    // Starting from an explicit array keeps "data" an empty list when there are no records; a
    // default json value would be written as null.
    nlohmann::json data = nlohmann::json::array();
    for (const auto& r : records)
        data.push_back({{"marker_name", r.marker_name},
                        {"marker_url", r.marker_url},
                        {"trackable_type", r.trackable_type},
                        {"ar_video_url", r.ar_video_url},
                        {"ar_image_url", r.ar_image_url},
                        {"ar_model_url", r.ar_model_url},
                        {"cta_website_url", r.cta_website_url}});
    server.Serve("/markers", Json(nlohmann::json{{"data", data}}.dump(), delayMs));
}

void HuntTest::ServeOnboarding(const nlohmann::json& record, int delayMs) {
    // The braces round the record make "data" a list with one element, the same shape as the other
    // feeds.
    server.Serve("/onboarding", Json(nlohmann::json{{"data", {record}}}.dump(), delayMs));
}

// Numbering starts at 0, so a count of 2 gives "Clue 0" and "Clue 1" with order_id 0 and 1. The
// icon addresses are filled in, but the icons themselves are not served.
void HuntTest::ServeCheckpoints(int count) {
    nlohmann::json data = nlohmann::json::array();
    for (int i = 0; i < count; ++i)
        data.push_back({{"name", "Checkpoint " + std::to_string(i)},
                        {"clue_text", "Clue " + std::to_string(i)},
                        {"icon", Url("/icons/" + std::to_string(i) + ".png")},
                        {"order_id", i}});
    server.ServeText("/checkpoints", nlohmann::json{{"data", data}}.dump());
}

void HuntTest::ServePicture(const std::string& path, const std::vector<std::uint8_t>& bytes, int delayMs) {
    content::Response response;
    response.body.assign(bytes.begin(), bytes.end());
    response.contentType = "image/jpeg";
    response.delayMs = delayMs;
    server.Serve(path, response);
}

// Checkpoints and the markers' content pictures are left to the test. Tests also call a single
// Serve method afterwards to replace one of the answers given here.
void HuntTest::ServeAll(const std::vector<MarkerRecord>& markers) {
    ServeConfig();
    ServeOnboarding({{"splash_image_url", Url("/splash.png")},
                     {"instructions_image_url", Url("/instructions.png")},
                     {"ghost_image_url", Url("/ghost.png")}});
    for (const char* path : {"/splash.png", "/instructions.png", "/ghost.png"}) ServePicture(path, PngBytes(8, 8, 30));
    ServeMarkers(markers);
    // The shade grows before each use, so the first served marker gets 70 and the second 90. The
    // eleventh would reach 270 and wrap to 14 in eight bits.
    std::uint8_t shade = 50;
    // Only markers on this server get a picture. Cutting off the base address leaves the path to
    // serve, such as "/m/p1.jpg".
    for (const auto& m : markers)
        if (m.marker_url.starts_with(server.baseUrl()))
            ServePicture(m.marker_url.substr(server.baseUrl().size()), JpegBytes(32, 24, shade += 20));
}

engine::Scene& HuntTest::Start() {
    scene = world.engine().LoadSceneNow(2);
    return *scene;
}

bool HuntTest::Await(const std::function<bool()>& condition, int maxFrames) {
    return world.TickUntil(condition, maxFrames, 0.0);
}

// A failed assertion leaves only this function; the calling test carries on with the failure
// recorded.
void HuntTest::Settle() {
    ASSERT_TRUE(Await([&] { return world.Quiet(); }));
    world.Tick(0.0);
    world.Tick(0.0);
}

bool HuntTest::AwaitTargetsLoaded(std::size_t count) {
    return Await([&] { return mediator().imageTrackerFrameFilter->targets().size() >= count; });
}

// Bounded by the real clock instead of a frame count, because the probes run in real time. Each
// round ticks before it checks, so the condition sees the newest frame.
bool HuntTest::AwaitMedia(const std::function<bool()>& condition) {
    for (const auto end = std::chrono::steady_clock::now() + kSafetyDeadline; std::chrono::steady_clock::now() < end;) {
        world.Tick(0.0);
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Returns the first living object with the name. When there is none, the failure is recorded
// without stopping the test, and the scene's first object is returned so that the reference is
// still valid.
engine::GameObject& HuntTest::Object(const std::string& name) const {
    for (const auto& object : scene->objects())
        if (object->IsAlive() && object->name == name) return *object;
    ADD_FAILURE() << "no object named " << name;
    return *scene->objects().front();
}

}  // namespace kestro::test
