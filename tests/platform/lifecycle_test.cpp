/*
 * Pins down the order in which the engine calls component hooks, and how scene loads, fixed steps,
 * key presses and the per-type component lists behave over frames. Load runs a builder that fills
 * a scene, Tick or Frames advances time, and HookRecorder appends entries such as "a:Awake" to the
 * shared hooks list. Tests often clear that list after setup so that only the step under test
 * remains. One test runs with no engine at all and checks the logged fallbacks.
 */
#include <gtest/gtest.h>

#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/object.h"
#include "kestro/platform/engine/routine.h"
#include "kestro/platform/engine/tween.h"
#include "support/engine_fixture.h"

namespace kestro::test {
namespace {

using Hooks = std::vector<std::string>;

struct Singleton : engine::Component {
    static inline engine::Ref<Singleton> Instance;
    void Awake() override {
        // The slot counts as free when it was never set and also when its holder has been
        // destroyed, so nothing has to reset Instance by hand.
        if (!Instance) Instance = this;
    }
};

TEST_F(EngineTest, SceneObjectsWakeAfterTheBuilderInCreationOrder) {
    // Tells three outcomes apart: -1 means Awake never ran, 0 that it ran before the builder set
    // value, and 7 that it ran afterwards.
    int seenValueInAwake = -1;
    struct Authored : engine::Component {
        int value = 0;
        // Awake writes through this pointer, so the builder must fill it in; that works only
        // because Awake waits until the builder has returned.
        int* seen = nullptr;
        void Awake() override { *seen = value; }
    };
    Load([&](engine::Scene& s) {
        s.CreateGameObject("a").AttachComponent<HookRecorder>(&hooks);
        auto& authored = s.CreateGameObject("b").AttachComponent<Authored>();
        authored.value = 7;
        authored.seen = &seenValueInAwake;
        hooks.push_back("built");
    });
    EXPECT_EQ(seenValueInAwake, 7) << "Awake must see fields the builder set";
    EXPECT_EQ(hooks, (Hooks{"built", "a:Awake", "a:OnEnable"}));

    engine.Tick(0.02);
    EXPECT_EQ(hooks, (Hooks{"built", "a:Awake", "a:OnEnable", "a:Start", "a:Update"}))
        << "Start runs before the first Update and before any FixedUpdate";
    // The second tick does run a fixed step, and it comes just before Update, which is why the
    // list is read from its end.
    engine.Tick(0.02);
    EXPECT_EQ(hooks.back(), "a:Update");
    EXPECT_EQ(hooks[hooks.size() - 2], "a:FixedUpdate");
}

TEST_F(EngineTest, DeactivationAndDestructionRunTheirHooks) {
    engine::GameObject* parent = nullptr;
    Load([&](engine::Scene& s) {
        parent = &s.CreateGameObject("parent");
        // Only the child has a recorder, so every entry shows the parent's state reaching down to
        // it.
        s.CreateGameObject("child", &parent->transform()).AttachComponent<HookRecorder>(&hooks);
    });
    // Gets Start out of the way, so that reactivation below shows OnEnable alone, with neither
    // Awake nor Start repeated.
    Frames(1);
    hooks.clear();

    parent->SetActive(false);
    EXPECT_EQ(hooks, (Hooks{"child:OnDisable"}));
    Frames(2);
    EXPECT_EQ(hooks, (Hooks{"child:OnDisable"})) << "an inactive child gets no updates";
    parent->SetActive(true);
    EXPECT_EQ(hooks, (Hooks{"child:OnDisable", "child:OnEnable"}));

    hooks.clear();
    // Both hooks run inside the Destroy call, before any further frame; OnDisable comes first
    // because the child is still active.
    engine::Destroy(parent);
    EXPECT_EQ(hooks, (Hooks{"child:OnDisable", "child:OnDestroy"}));
    // A later frame must not run the hooks a second time.
    Frames(1);
    EXPECT_EQ(hooks.size(), 2u);
}

TEST_F(EngineTest, ComponentAddedToAnInactiveObjectWakesOnActivation) {
    auto& scene = Load();
    auto& go = scene.CreateGameObject("late");
    // Has to come before the component is attached: in a scene already loaded, attaching to an
    // active object wakes the component at once.
    go.SetActive(false);
    go.AttachComponent<HookRecorder>(&hooks);
    EXPECT_TRUE(hooks.empty());
    go.SetActive(true);
    EXPECT_EQ(hooks, (Hooks{"late:Awake", "late:OnEnable"}));
}

TEST_F(EngineTest, ADestroyedHolderCountsAsAnEmptyInstanceSlot) {
    auto& scene = Load();
    auto& first = scene.CreateGameObject("first").AttachComponent<Singleton>();
    auto& second = scene.CreateGameObject("second").AttachComponent<Singleton>();
    // The second one woke as well but found the slot taken and left it alone.
    EXPECT_EQ(Singleton::Instance.get(), &first);
    (void)second;
    engine::Destroy(&first.gameObject());
    EXPECT_FALSE(Singleton::Instance);
    auto& third = scene.CreateGameObject("third").AttachComponent<Singleton>();
    EXPECT_EQ(Singleton::Instance.get(), &third);
}

TEST(NoEngineTest, CallsThatNeedAnEngineLogWhatWasCalledAndDoNothing) {
    // With an engine still running, the calls below would take effect instead of logging.
    ASSERT_FALSE(engine::Engine::HasCurrent());
    Hooks hooks;
    engine::LogCapture log;
    {
        // Built directly and not through an engine. The enclosing block ends its life before the
        // final checks, which is what produces OnDisable and OnDestroy.
        engine::Scene scene(0, "Apart");
        auto& holder = scene.CreateGameObject("holder").AttachComponent<HookRecorder>(&hooks);
        bool ran = false;
        // The flag is passed as a parameter, not captured: a coroutine keeps its parameters in its
        // own frame, while captures live in the lambda object, which is gone once this statement
        // ends.
        EXPECT_FALSE(holder.StartRoutine([](bool& flag) -> engine::Routine {
            flag = true;
            co_return;
        }(ran)));
        EXPECT_FALSE(ran);
        holder.Invoke("Later", 1.0, [&] { ran = true; });
        EXPECT_FALSE(holder.HasNamedCall("Later"));
        EXPECT_EQ(engine::Now(), 0.0);
        EXPECT_EQ(engine::DeltaTime(), 0.0);
        EXPECT_EQ(engine::Platform().http, nullptr);
        EXPECT_EQ(engine::FindTagged("Player"), nullptr);
        const engine::Prefab prefab{
            [](engine::Scene& s, engine::Transform*) -> engine::GameObject& { return s.CreateGameObject("copy"); }};
        EXPECT_EQ(engine::MakeCopy(prefab), nullptr);
        // Even without an engine the return value can be chained on, but the completion callback
        // is not run.
        engine::TweenValue(0.0f, 1.0f, 0.5, nullptr).OnComplete([&] { ran = true; });
        EXPECT_FALSE(ran);
    }
    const std::string rest = " was called with no engine running, so it did nothing; create the engine first";
    // One line per refused call, in call order. Calls on a component also name its object, and
    // neither OnComplete nor creating objects in the scene adds a line.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"StartRoutine on 'holder'" + rest, "Invoke on 'holder'" + rest,
                                                     "HasNamedCall on 'holder'" + rest, "Now" + rest,
                                                     "DeltaTime" + rest, "Platform" + rest, "FindTagged" + rest,
                                                     "MakeCopy" + rest, "TweenValue" + rest}));
    EXPECT_EQ(hooks, (Hooks{"holder:Awake", "holder:OnEnable", "holder:OnDisable", "holder:OnDestroy"}))
        << "a scene apart from any engine still wakes and retires its objects";
}

TEST_F(EngineTest, ASceneLoadTakesEffectAtTheEndOfTheFrame) {
    engine.RegisterScene(3, "Other",
                         [&](engine::Scene& s) { s.CreateGameObject("other").AttachComponent<HookRecorder>(&hooks); });
    Load([&](engine::Scene& s) { s.CreateGameObject("first").AttachComponent<HookRecorder>(&hooks); });
    Frames(1);
    hooks.clear();

    struct Loader : engine::Component {
        // Asks for the new scene in the middle of the frame, while the old scene is still
        // updating.
        void Update() override { engine::Engine::Current().LoadScene(3); }
    };
    engine.activeScene()->CreateGameObject("loader").AttachComponent<Loader>();
    engine.Tick(1.0 / 60.0);
    // Whether a fixed step falls into this frame depends on accumulated time, not on scene
    // loading, so it is taken out of the comparison.
    std::erase(hooks, "first:FixedUpdate");
    EXPECT_EQ(engine.activeScene()->buildIndex(), 3);
    // The old scene is retired completely before the new one wakes, and other gets no Update in
    // this frame.
    EXPECT_EQ(hooks, (Hooks{"first:Update", "first:OnDisable", "first:OnDestroy", "other:Awake", "other:OnEnable"}));
}

TEST_F(EngineTest, FixedStepsRunAtFiftyHertzAccumulated) {
    Load([&](engine::Scene& s) { s.CreateGameObject("p").AttachComponent<HookRecorder>(&hooks); });
    engine.Tick(1.0 / 60.0);  // Start
    hooks.clear();
    for (int i = 0; i < 60; ++i) engine.Tick(1.0 / 60.0);
    const auto fixed = std::count(hooks.begin(), hooks.end(), "p:FixedUpdate");
    // Sixty ticks of 1/60 s make one second, which holds 50 steps of 0.02 s. A frame of about 16.7
    // ms is shorter than a step, so some frames run none and the remainder must carry over.
    EXPECT_EQ(fixed, 50);
}

TEST_F(EngineTest, KeyPressIsDownForOneFrame) {
    bool seen[3] = {false, false, false};
    int frame = 0;
    struct Watcher : engine::Component {
        bool* seen;
        int* frame;
        void Update() override {
            // Uses up one slot per Update, so the number of frames run must not exceed the three
            // slots of the array.
            seen[(*frame)++] = engine::Engine::Current().input().KeyPressedThisFrame(engine::KeyName::Escape);
        }
    };
    auto& scene = Load();
    auto& w = scene.CreateGameObject("w").AttachComponent<Watcher>();
    // Both pointers start without a value and must be set before the first frame calls Update.
    w.seen = seen;
    w.frame = &frame;
    // No release follows, so the later frames also show that a key still held does not count as
    // pressed again.
    engine.input().PressKey(engine::KeyName::Escape);
    Frames(3);
    EXPECT_TRUE(seen[0]);
    EXPECT_FALSE(seen[1]);
    EXPECT_FALSE(seen[2]);
}

struct Marker : engine::Component {};
// Derives from Marker so that a lookup by the base type has to find it too.
struct SpecialMarker : Marker {};

// The per-type lists the scene keeps must match a walk of the scene after every kind of change.
TEST_F(EngineTest, TheSceneKeepsItsComponentsByTypeThroughAddsDeactivationAndDestruction) {
    engine::GameObject* a = nullptr;
    engine::GameObject* b = nullptr;
    engine::Scene& scene = Load([&](engine::Scene& s) {
        a = &s.CreateGameObject("a");
        a->AttachComponent<Marker>();
        b = &s.CreateGameObject("b");
        b->AttachComponent<SpecialMarker>();
    });
    auto names = [](const std::vector<Marker*>& markers) {
        std::vector<std::string> out;
        for (auto* m : markers) out.push_back(m->gameObject().name);
        return out;
    };
    auto kept = [&] { return names(scene.ComponentsOfType<Marker>()); };
    EXPECT_EQ(kept(), (Hooks{"a", "b"}));
    EXPECT_EQ(scene.ComponentsOfType<SpecialMarker>().size(), 1u);

    engine::GameObject& c = scene.CreateGameObject("c");
    c.AttachComponent<Marker>();
    // Added after c exists, yet listed next to a's first Marker: the order follows the objects,
    // not the time of attaching.
    auto& second = a->AttachComponent<Marker>();
    EXPECT_EQ(kept(), (Hooks{"a", "a", "b", "c"})) << "in object order, then component order";

    b->SetActive(false);
    EXPECT_EQ(kept(), (Hooks{"a", "a", "b", "c"})) << "inactive objects stay listed";
    EXPECT_EQ(names(scene.FindAllOfType<Marker>()), (Hooks{"a", "a", "c"}));
    EXPECT_EQ(names(scene.FindAllOfType<Marker>(true)), (Hooks{"a", "a", "b", "c"}));

    // Destroying one component takes it off the list at once, without waiting for a frame, and
    // leaves a's other Marker in place.
    engine::Destroy(&second);
    EXPECT_EQ(kept(), (Hooks{"a", "b", "c"}));
    engine::Destroy(a);
    EXPECT_EQ(kept(), (Hooks{"b", "c"}));
    Frames(1);  // reclaims the destroyed
    EXPECT_EQ(kept(), (Hooks{"b", "c"}));
    // b comes first in the list but is still inactive, so the search passes over it and returns c.
    EXPECT_EQ(scene.FindFirstOfType<Marker>()->gameObject().name, "c");
}

}  // namespace
}  // namespace kestro::test
