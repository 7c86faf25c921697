#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content_server/content_server.h"
#include "images/image_test_support.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/media/media_probe.h"
#include "kestro/program/mediator.h"
#include "kestro/program/target_slot.h"
#include "support/test_world.h"

namespace kestro::test {

// Answers every probe at once: the clips in the table with their size and length, any other
// address with an error.
class ClipTable : public platform::MediaProbe {
public:
    void Add(const std::string& url, int width, int height, double seconds);
    std::shared_ptr<Pending> Probe(const std::string& url, bool namedByPublicDocument) override;
    std::vector<std::string> probed;

private:
    std::map<std::string, platform::MediaInfo> clips_;
};

// One record of the markers feed; the content addresses are optional.
struct MarkerRecord {
    MarkerRecord(std::string name, std::string url, std::string type, std::string video = "", std::string image = "",
                 std::string model = "", std::string website = "")
        : marker_name(std::move(name)), marker_url(std::move(url)), trackable_type(std::move(type)),
          ar_video_url(std::move(video)), ar_image_url(std::move(image)), ar_model_url(std::move(model)),
          cta_website_url(std::move(website)) {}

    std::string marker_name;
    std::string marker_url;
    std::string trackable_type;
    std::string ar_video_url;
    std::string ar_image_url;
    std::string ar_model_url;
    std::string cta_website_url;
};

// The hunt scene against the HTTPS fixture server. The configuration's endpoints point at
// "/markers", "/onboarding", "/checkpoints" and "/profile" on the server; tests serve the
// feeds they need. Network waits run frames of zero length, so virtual time only passes where
// a test ticks it.
class HuntTest : public ::testing::Test {
protected:
    HuntTest() : HuntTest(TestWorld::Options{}) {}
    // On a screen of the options' size.
    explicit HuntTest(TestWorld::Options screen);
    ~HuntTest() override;

    std::string Url(const std::string& path) const { return server.baseUrl() + path; }

    nlohmann::json ConfigDocument() const;
    void ServeConfig() { ServeConfig(ConfigDocument()); }
    void ServeConfig(const nlohmann::json& document);
    void ServeMarkers(const std::vector<MarkerRecord>& records, int delayMs = 0);
    void ServeOnboarding(const nlohmann::json& record, int delayMs = 0);
    void ServeCheckpoints(int count);
    // A marker picture and a content picture at these paths.
    void ServePicture(const std::string& path, const std::vector<std::uint8_t>& bytes, int delayMs = 0);
    // Everything a full start needs: configuration, onboarding, the markers and their pictures.
    void ServeAll(const std::vector<MarkerRecord>& markers);

    engine::Scene& Start();
    // Frames of zero length until the condition holds; false when it never did.
    bool Await(const std::function<bool()>& condition, int maxFrames = 3000);
    // Until no transfer is in flight, then two more frames for the routines to finish.
    void Settle();
    // Until every slot with a record has its target loaded in the tracker.
    bool AwaitTargetsLoaded(std::size_t count);
    // Media probes with FFmpeg instead of the clip table; they run in real time, so waits for
    // them pause between frames of zero length.
    void UseFfmpegProbe() { world.engine().services().media = ffmpeg; }
    bool AwaitMedia(const std::function<bool()>& condition);

    engine::GameObject& Object(const std::string& name) const;
    template <class T>
    T& Get(const std::string& name) const {
        T* component = Object(name).FindComponent<T>();
        if (!component) ADD_FAILURE() << name << " has no component of the asked type";
        return *component;
    }
    Mediator& mediator() const { return Get<Mediator>("Mediator"); }
    GamedayProgram::TargetSlot& slot(std::size_t i) const { return *mediator().imageTargetControllers.at(i); }
    float GhostAlpha() const { return Get<engine::RawImage>("GhostImage").alpha(); }
    engine::LogCapture& log() { return world.log(); }

    content::ContentServer server;
    TestWorld world;
    ClipTable clips;
    platform::MediaProbe* ffmpeg = nullptr;
    engine::Scene* scene = nullptr;
};

}  // namespace kestro::test
