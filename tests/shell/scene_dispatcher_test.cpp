/*
 * Runs a SceneDispatcher over chosen records and checks in which frame it loads a scene, what it
 * shows while no record matches, and how it leaves. The dispatcher reads the launch number from
 * the store, counts down the matching record and loads its scene once the delay is below zero.
 * DispatcherWorld shares the records with the dispatcher, so the tests can read the remaining time
 * even after the first scene is gone. The table of cases gives exact frame numbers, which depend
 * on the fixed frame length.
 */
#include "kestro/shell/scene_dispatcher.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestro/shell/launch_keys.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

// Frames of exactly 1/64 s keep every countdown exact in float.
constexpr double kDt = 1.0 / 64.0;

// One record in short form. With the defaults it has no camera check and a delay of 2.5 seconds.
struct Rec {
    int scene_id;
    int scene_index;
    bool camera = false;
    float time = 2.5f;
};

// A first scene holding a dispatcher over the given records, and empty scenes 1, 2 (and 5).
class DispatcherWorld {
public:
    explicit DispatcherWorld(const std::vector<Rec>& recs) {
        for (const auto& r : recs) {
            // Each record is held by a shared pointer, so the dispatcher counts down the same
            // object whose time the test reads.
            auto record = std::make_shared<SceneConfiguration>();
            record->scene_id = r.scene_id;
            record->scene_index = r.scene_index;
            record->CheckCameraPermission = r.camera;
            record->time = r.time;
            records.push_back(record);
        }
        for (int index : {1, 2})
            world.engine().RegisterScene(index, "Scene" + std::to_string(index),
                                         [](engine::Scene& s) { s.CreateGameObject("Root"); });
        // The builder captures this and fills the pointers below when the scene loads, so they are
        // null until Start is called.
        world.engine().RegisterScene(0, "First", [this](engine::Scene& s) {
            auto& panel = s.CreateGameObject("WarningPanel");
            warning = &panel.AttachComponent<engine::CanvasGroup>();
            // The panel starts transparent, so an alpha of 1 shows that the dispatcher raised the
            // warning.
            warning->alpha = 0.0f;
            text = &s.CreateGameObject("StatusText").AttachComponent<engine::Text>();
            errorScreen = &s.CreateGameObject("CameraErrorScreen");
            errorScreen->SetActive(false);
            dispatcher = &s.CreateGameObject("SceneDispatcher").AttachComponent<SceneDispatcher>();
            dispatcher->WarningPanel = warning;
            dispatcher->errorText = text;
            dispatcher->errorScreen = errorScreen;
            dispatcher->sceneConfigurations = records;
        });
    }

    void Start() { world.engine().LoadSceneNow(0); }
    int BuildIndex() { return world.engine().activeScene()->buildIndex(); }
    void Tick() { world.Tick(kDt); }

    kestro::test::TestWorld world;
    std::vector<std::shared_ptr<SceneConfiguration>> records;
    engine::CanvasGroup* warning = nullptr;
    engine::Text* text = nullptr;
    engine::GameObject* errorScreen = nullptr;
    SceneDispatcher* dispatcher = nullptr;
};

struct DispatchCase {
    const char* name;
    std::vector<Rec> records;
    std::optional<int> launchNumber;  // nullopt: the host wrote no "scene_id"
    // Before the given frame: the host writes "scene_id" (writeValue) or the scene calls
    // LoadScene(loadSceneValue); 0 for neither.
    int actionFrame;
    std::optional<int> writeValue;
    std::optional<int> loadSceneValue;
    int warningFrames;  // leading frames in which no record matches
    int loadFrame;      // the frame at whose end the chosen scene is active
    int buildIndex;
    std::string loadLog;
    // Remaining seconds per record, in the order of the records. The two rows that load in frame 1
    // leave the loop before this is compared, and finalTimes covers them.
    std::vector<float> timesAfterFirstFrame;
    std::vector<float> finalTimes;
};

// GoogleTest finds this function by its name and argument type, and prints the case's name in
// messages instead of its raw bytes.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

const float kTick = static_cast<float>(kDt);

// A delay of 2.5 seconds is 160 frames, so 161 steps leave -1/64 and step 162 loads. A record
// chosen later gets one step per frame: a key written before frame 10 loads in frame 171, and
// LoadScene before frame 5 loads in frame 166.
const DispatchCase kCases[] = {
    // Camera records: the start runs one step, so frame 1 counts down twice; the 162nd step
    // finds the delay below zero.
    {"LaunchTwoAfterItsDelay",
     {{1, 1, true}, {2, 2, true}},
     2,
     0,
     {},
     {},
     0,
     161,
     2,
     "Loading after...-0.015625",
     {2.5f, 2.5f - 2 * kTick},
     {2.5f, -kTick}},
    // No camera record: three steps in frame 1; only the first of two equal numbers is used.
    {"FirstOfDuplicateRecords",
     {{2, 1}, {2, 2}},
     2,
     0,
     {},
     {},
     0,
     160,
     1,
     "Loading after...-0.015625",
     {2.5f - 3 * kTick, 2.5f},
     {-kTick, 2.5f}},
    {"NegativeDelayLoadsInFirstFrame",
     {{1, 1, false, -1.0f}},
     1,
     0,
     {},
     {},
     0,
     1,
     1,
     "Loading after...-1",
     {-1.0f},
     {-1.0f}},
    // Exactly 0 is still counted down; the following step loads.
    {"ZeroDelayCountedOnceThenLoads",
     {{1, 2, true, 0.0f}},
     1,
     0,
     {},
     {},
     0,
     1,
     2,
     "Loading after...-0.015625",
     {-kTick},
     {-kTick}},
    // No key: nothing matches until the host writes 1 before frame 10.
    {"AbsentKeyKeepsPollingThenHonoursLaterKey",
     {{1, 1, true}},
     std::nullopt,
     10,
     1,
     {},
     9,
     171,
     1,
     "Loading after...-0.015625",
     {2.5f},
     {-kTick}},
    // LoadScene(5) before frame 5: record 1 keeps its six steps, record 5 counts from frame 5.
    {"LoadSceneSwitchesRecordAtNextFrame",
     {{1, 1}, {5, 2}},
     1,
     5,
     {},
     5,
     0,
     166,
     2,
     "Loading after...-0.015625",
     {2.5f - 3 * kTick, 2.5f},
     {2.5f - 6 * kTick, -kTick}},
};

class DispatchTiming : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTiming, LoadsTheChosenSceneAtTheExpectedFrame) {
    const DispatchCase& c = GetParam();
    DispatcherWorld w(c.records);
    if (c.launchNumber) w.world.store().SetInt("scene_id", *c.launchNumber);
    w.Start();

    int loadedAt = -1;
    int firstLoadLogAt = -1;
    // Five spare frames follow the expected one, so a slightly late load is reported with its real
    // frame number and not as -1.
    for (int frame = 1; frame <= c.loadFrame + 5 && loadedAt < 0; ++frame) {
        // The action comes before the tick, so the dispatcher sees the new number in this same
        // frame.
        if (frame == c.actionFrame && c.writeValue) w.world.store().SetInt("scene_id", *c.writeValue);
        if (frame == c.actionFrame && c.loadSceneValue) {
            w.dispatcher->LoadScene(*c.loadSceneValue);
            EXPECT_EQ(w.world.store().GetInt("scene_id", -1), *c.loadSceneValue);
            // LoadScene only stores the number. The switch waits for the countdown of the matching
            // record.
            EXPECT_EQ(w.BuildIndex(), 0) << "LoadScene must not load by itself";
        }
        w.Tick();
        // The log is looked at before the scene index, because the loading frame leaves the loop
        // just below and its log entry would be missed.
        if (firstLoadLogAt < 0 && w.world.log().ContainsPrefix("Loading after...")) firstLoadLogAt = frame;
        // Once another scene is active the loop must end here, since the panel and text read below
        // belong to the scene that was left.
        if (w.BuildIndex() != 0) {
            loadedAt = frame;
            break;
        }
        if (frame == 1) {
            for (std::size_t i = 0; i < w.records.size(); ++i)
                EXPECT_FLOAT_EQ(w.records[i]->time, c.timesAfterFirstFrame[i]) << "record " << i;
        }
        // Frames without a match must show the full warning. Rows that never lack a match must
        // keep it invisible, while a row whose warning has ended is not checked further.
        if (frame <= c.warningFrames) {
            EXPECT_FLOAT_EQ(w.warning->alpha, 1.0f) << "frame " << frame;
            EXPECT_EQ(w.text->text, "Loading...") << "frame " << frame;
        } else if (c.warningFrames == 0) {
            EXPECT_FLOAT_EQ(w.warning->alpha, 0.0f) << "frame " << frame;
        }
    }

    EXPECT_EQ(loadedAt, c.loadFrame);
    EXPECT_EQ(w.BuildIndex(), c.buildIndex);
    // The loading message and the scene change must fall in the same frame, with no frame between
    // them.
    EXPECT_EQ(firstLoadLogAt, c.loadFrame);
    const auto texts = w.world.log().Texts();
    // The message ends with the remaining delay, so it is found by its prefix and then compared
    // whole.
    const auto first = std::find_if(texts.begin(), texts.end(),
                                    [](const std::string& t) { return t.rfind("Loading after...", 0) == 0; });
    ASSERT_NE(first, texts.end());
    EXPECT_EQ(*first, c.loadLog);
    for (std::size_t i = 0; i < w.records.size(); ++i)
        EXPECT_FLOAT_EQ(w.records[i]->time, c.finalTimes[i]) << "record " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, DispatchTiming, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneDispatcher, WithoutRecordsWarnsEveryFrameAndNeverLoads) {
    DispatcherWorld w({});
    w.world.store().SetInt("scene_id", 1);
    w.Start();
    // 400 frames are 6.25 seconds, well past the usual delay of 2.5, so a load would have happened
    // by now if one were going to.
    for (int frame = 0; frame < 400; ++frame) {
        // The text is spoiled before each frame, so the check proves that it is written again
        // every time and not just once.
        w.text->text = "stale";
        w.Tick();
        ASSERT_EQ(w.text->text, "Loading...");
        ASSERT_FLOAT_EQ(w.warning->alpha, 1.0f);
    }
    EXPECT_EQ(w.BuildIndex(), 0);
}

TEST(SceneDispatcher, PermissionMessageShowsUntilAStepFindsNoRecord) {
    const std::string message =
        "It seems like we don\xE2\x80\x99t have permission to access your camera.Please go to your device settings to "
        "enable camera access to enjoy this experience!";
    DispatcherWorld w({{1, 1, true}});
    w.world.store().SetInt("scene_id", 1);
    w.Start();
    EXPECT_EQ(w.text->text, "Loading...");

    w.dispatcher->OnPermissionError(true);
    EXPECT_EQ(w.text->text, message);
    EXPECT_TRUE(w.errorScreen->activeFlag());
    w.Tick();
    EXPECT_EQ(w.text->text, message) << "a matching record leaves the message alone";

    // Withdrawing the error hides the camera screen but leaves its message in the status text.
    w.dispatcher->OnPermissionError(false);
    EXPECT_EQ(w.text->text, message);
    EXPECT_FALSE(w.errorScreen->activeFlag());

    // No record has the number 9, so the next step takes the path without a match and replaces the
    // message.
    w.world.store().SetInt("scene_id", 9);
    w.Tick();
    EXPECT_EQ(w.text->text, "Loading...");
}

TEST(SceneDispatcher, BackReleasesAssetsThenQuitsTheApplication) {
    DispatcherWorld w({});
    w.Start();
    // Messages from the start are cleared, because the whole log is compared below, including the
    // order of its two entries.
    w.world.log().Clear();
    w.dispatcher->Back();
    EXPECT_EQ(w.world.app().unloadRequests, 1);
    EXPECT_EQ(w.world.app().collectRequests, 1);
    EXPECT_TRUE(w.world.app().quitRequested);
    EXPECT_EQ(w.world.log().Texts(), (std::vector<std::string>{"Quitting Kestro", "Calling Exit Kestro"}));
    EXPECT_TRUE(w.world.java().calls().empty()) << "leaving through the dispatcher never calls the host";
}

}  // namespace

}  // namespace kestro::test
