/*
 * Drives a scene frame by frame. Tick advances the time and input, runs the fixed steps, polls
 * services, then runs starts, updates, routines, delayed calls and tweens, renders, resumes
 * end-of-frame routines, performs a requested scene load and frees destroyed objects. The newest
 * engine sits in a current slot, through which components and the free functions reach it. Hooks
 * may add or cancel work while a list is being walked, so cancelling marks entries, and the lists
 * are pruned after the pass.
 */
#include "kestro/platform/engine/engine.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/lifecycle.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/main_thread.h"
#include "kestro/platform/engine/physics.h"
#include "kestro/platform/engine/polled_service.h"
#include "kestro/platform/engine/rendering.h"

namespace kestro::engine {
namespace {

// A plain pointer, not an atomic: CurrentFor checks the thread before it reads this. Workers use
// the atomics below instead.
Engine*& CurrentSlot() {
    static Engine* current = nullptr;
    return current;
}

// Read by workers while the main thread may construct or end an engine.
std::atomic<const platform::PictureCodec*> sharedPictures{nullptr};
std::atomic<const platform::TextureCompressor*> sharedCompressor{nullptr};
// Default-constructed (no thread) while no engine runs.
std::atomic<std::thread::id> mainThread{};

// Publishes the engine's codec, compressor and thread for workers; a null engine clears all three.
void Share(Engine* engine, std::thread::id thread) {
    sharedPictures = engine ? engine->services().pictures : nullptr;
    sharedCompressor = engine ? engine->services().compressor : nullptr;
    mainThread = engine ? thread : std::thread::id{};
    SetLogDeliveryThread(mainThread);
}

std::string CallText(std::string_view call, std::string_view object) {
    std::string line(call);
    if (!object.empty()) line += " on '" + std::string(object) + "'";
    return line;
}

// Slack in seconds for rounding in summed times: ten steps of 0.1 add up to 0.9999999999999999,
// which must still reach a wait of 1.
constexpr double kTimeEpsilon = 1e-9;

}  // namespace

// One started routine. The engine owns the coroutine frame through root, and an empty root means
// the entry has ended and waits to be erased.
struct Engine::RoutineEntry {
    std::uint64_t id;
    Ref<Component> owner;
    // Kept for comparison only, so the routine can still be matched to its owner once the Ref is
    // empty.
    const Component* ownerKey;
    Routine::Handle root;
    bool cancelled = false;

    // The innermost routine being waited for; it holds the current wait and is the one to resume.
    Routine::Handle Leaf() const {
        Routine::Handle h = root;
        while (h.promise().child) h = h.promise().child;
        return h;
    }
};

struct Engine::DelayedCall {
    Ref<Component> owner;
    const Component* ownerKey;
    std::string name;
    double due;
    // The call may run only in a later frame than this one, even with a delay of zero.
    long createdFrame;
    std::function<void()> fn;
    bool done = false;
};

// An overlap found in a fixed step. The first collider is always a sensing one; the second may be
// either kind.
struct Engine::TriggerPair {
    Ref<Collider> trigger;
    Ref<Collider> other;
};

Engine::Engine(Services services)
    : services_(services), previous_(CurrentSlot()), mainThread_(std::this_thread::get_id()) {
    CurrentSlot() = this;
    Share(this, mainThread_);
}

Engine::~Engine() {
    // The scene ends first, while this engine is still current and its routines, delayed calls and
    // tweens still exist.
    scene_.reset();
    for (auto& entry : routines_)
        if (entry->root) entry->root.destroy();
    routines_.clear();
    delayed_.clear();
    tweens_.KillAll();
    tweens_.tweens_.clear();
    // Only the engine in the slot hands it back to the one it replaced.
    if (CurrentSlot() == this) {
        CurrentSlot() = previous_;
        Share(previous_, previous_ ? previous_->mainThread_ : std::thread::id{});
        DeliverWaitingLogLines();
    }
}

// The pointer was copied when the engine was created or became current again, so a later change to
// services() is not seen here.
const platform::PictureCodec* Engine::SharedPictureCodec() { return sharedPictures; }
const platform::TextureCompressor* Engine::SharedTextureCompressor() { return sharedCompressor; }

// Needs a current engine; HasCurrent tells whether there is one.
Engine& Engine::Current() { return *CurrentSlot(); }
bool Engine::HasCurrent() { return CurrentSlot() != nullptr; }

Engine* Engine::CurrentFor(std::string_view call, std::string_view object) {
    if (!OnMainThread(call, object)) return nullptr;
    if (Engine* engine = CurrentSlot()) return engine;
    LogError(CallText(call, object) + " was called with no engine running, so it did nothing; create the engine first");
    return nullptr;
}

bool OnMainThread(std::string_view call, std::string_view object) {
    const std::thread::id main = mainThread;
    // With no engine there is no main thread to compare with, so the check passes and CurrentFor
    // reports the missing engine instead.
    if (main == std::thread::id{} || main == std::this_thread::get_id()) return true;
    LogError(CallText(call, object) +
             " was called from a thread that is not the main thread; call it from the main thread");
    return false;
}

double DeltaTime() {
    const Engine* engine = Engine::CurrentFor("DeltaTime");
    return engine ? engine->deltaTime() : 0.0;
}

double Now() {
    const Engine* engine = Engine::CurrentFor("Now");
    return engine ? engine->time() : 0.0;
}

Services& Platform() {
    if (Engine* engine = Engine::CurrentFor("Platform")) return engine->services();
    static Services none;
    // Emptied on each call, so nothing written through an earlier reference remains.
    none = Services{};
    return none;
}

void Engine::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
    // Registering an index again replaces its name and builder.
    builders_[buildIndex] = {std::move(name), std::move(builder)};
}

// Only notes the request, since loading at once would destroy the components that are still
// running. Tick loads at its end, and the last request in a frame wins.
void Engine::LoadScene(int buildIndex) {
    pendingLoad_ = buildIndex;
    hasPendingLoad_ = true;
}

// Builds may nest. Only the outermost one wakes the objects, so that Awake finds the whole tree
// built: an inner build goes from depth 2 back to 1 and wakes nothing.
GameObject& Engine::BuildInto(Scene& scene, const std::function<GameObject&(Scene&)>& builder) {
    ++scene.buildDepth_;
    GameObject& root = builder(scene);
    --scene.buildDepth_;
    if (scene.buildDepth_ == 0) {
        // Taken out before waking, so a build made by a waking component starts with an empty
        // list.
        auto pending = std::move(scene.pendingWake_);
        scene.pendingWake_.clear();
        Lifecycle::Wake(pending);
    }
    return root;
}

Scene* Engine::LoadSceneNow(int buildIndex) {
    auto it = builders_.find(buildIndex);
    // An unknown index leaves the running scene as it was.
    if (it == builders_.end()) {
        LogError("Scene with build index " + std::to_string(buildIndex) +
                 " couldn't be loaded because it has not been registered");
        return nullptr;
    }
    // Everything of the old scene ends with it; tweens may point into it.
    scene_.reset();
    tweens_.KillAll();
    triggerPairs_.clear();
    scene_ = std::make_unique<Scene>(buildIndex, it->second.first);
    GameObject* anchor = nullptr;
    BuildInto(*scene_, [&](Scene& s) -> GameObject& {
        it->second.second(s);
        // BuildInto has to return some object, so an empty scene gets one.
        if (s.objects_.empty()) s.CreateGameObject("Scene");
        anchor = s.objects_.front().get();
        return *anchor;
    });
    // Raised after the new scene's objects have been woken.
    SceneLoadedEvent.Invoke(SceneLoaded{buildIndex, it->second.first});
    return scene_.get();
}

// Gives the caller a scene that never becomes the active one. The raised depth is not lowered, so
// no build inside it reaches zero and wakes objects. An unknown index gives null without a log
// line.
std::unique_ptr<Scene> Engine::BuildSceneAsleep(int buildIndex) {
    auto it = builders_.find(buildIndex);
    if (it == builders_.end()) return nullptr;
    auto scene = std::make_unique<Scene>(buildIndex, it->second.first);
    ++scene->buildDepth_;
    it->second.second(*scene);
    scene->pendingWake_.clear();
    return scene;
}

void Engine::StepPointer() {
    const Application* app = services_.application;
    const glm::vec2 screen = app ? glm::vec2(app->screenWidth(), app->screenHeight()) : glm::vec2(0.0f);
    pointer_.Step(scene_.get(), screen, input_);
}

void Engine::Tick(double dt) {
    if (!OnMainThread("Tick")) return;
    DeliverWaitingLogLines();
    ++frame_;
    deltaTime_ = dt;
    time_ += dt;
    input_.BeginFrame();
    StepPointer();

    // Fixed steps run zero or more times per frame and the remainder carries over: with a step of
    // 0.02, a dt of 0.05 would run two and keep 0.01.
    fixedAccumulator_ += dt;
    while (fixedAccumulator_ + kTimeEpsilon >= kFixedDeltaTime) {
        fixedAccumulator_ -= kFixedDeltaTime;
        RunFixedStep();
    }
    // Before starts and updates, so outcomes delivered by a Poll are visible to them in the same
    // frame.
    for (PolledService* service : services_.polled)
        if (service) service->Poll();
    RunStarts();
    RunUpdates();
    ResumeRoutines(false);
    RunDelayedCalls();
    tweens_.Step(dt, frame_);
    if (services_.renderer) services_.renderer->Render(*this);
    // After rendering, for routines that wait for the end of the frame.
    ResumeRoutines(true);
    input_.EndFrame();
    if (hasPendingLoad_) {
        // Cleared before loading, so a LoadScene call from a waking component is kept for the next
        // Tick.
        hasPendingLoad_ = false;
        LoadSceneNow(pendingLoad_);
    }
    // Last, because the steps above hold plain pointers to objects and components that may be
    // destroyed meanwhile.
    Reclaim();
}

namespace {

// An error out of one component's hook ends that call only: the frame logs it and goes on with
// the other components, and the scene with the next frame.
template <class Fn>
void Guarded(const Component& component, const char* hook, Fn&& fn) {
    std::string what;
    try {
        fn();
        return;
    } catch (const std::exception& e) {
        // Copied because the exception ends with its handler, and the logging happens after it.
        what = e.what();
    } catch (...) {
        what = "an unknown error";
    }
    LogError(std::string(hook) + " of '" + component.gameObject().name + "' ended by an error (" + what +
             "); the scene goes on");
}

template <class Fn>
void ForEachLiveComponent(Scene* scene, Fn&& fn) {
    if (!scene) return;
    const std::size_t objectCount = scene->objects().size();
    for (std::size_t i = 0; i < objectCount && i < scene->objects().size(); ++i) {
        GameObject* go = scene->objects()[i].get();
        if (!go->IsAlive() || !go->activeWithParents()) continue;
        const std::size_t count = go->components().size();
        for (std::size_t j = 0; j < count && j < go->components().size(); ++j) {
            Component* c = go->components()[j].get();
            if (c->isLive()) fn(*c);
            // The call may have destroyed or deactivated its own object; the remaining components
            // are then skipped.
            if (!go->IsAlive() || !go->activeWithParents()) break;
        }
    }
}

}  // namespace

// Compares this step's overlaps with those of the last one, reports ended pairs, then new ones,
// and runs FixedUpdate last.
void Engine::RunFixedStep() {
    if (!scene_) return;
    // Trigger enter/exit from the overlaps at this step.
    std::vector<Collider*> colliders;
    for (Collider* collider : scene_->ComponentsOfType<Collider>())
        if (collider->isLive()) colliders.push_back(collider);
    std::vector<TriggerPair> now;
    for (Collider* trigger : colliders) {
        if (!trigger->sensesOnly) continue;
        for (Collider* other : colliders) {
            // Colliders on the same object never form a pair.
            if (other == trigger || &other->gameObject() == &trigger->gameObject()) continue;
            // Two sensing colliders would be found twice, as (a, b) and (b, a); only the order
            // with the lower address first is kept.
            if (other->sensesOnly && other < trigger) continue;
            if (trigger->Overlaps(*other)) now.push_back({Ref<Collider>(trigger), Ref<Collider>(other)});
        }
    }
    auto contains = [](const std::vector<TriggerPair>& pairs, Collider* a, Collider* b) {
        return std::any_of(pairs.begin(), pairs.end(),
                           [&](const TriggerPair& p) { return p.trigger.get() == a && p.other.get() == b; });
    };
    // Tells every live component of the object, not just the collider.
    auto notify = [](Collider& self, Collider& other, bool enter) {
        for (auto* c : self.gameObject().FindComponents<Component>()) {
            if (!c->isLive()) continue;
            if (enter) c->OnTriggerEnter(other);
            else c->OnOverlapEnd(other);
        }
    };
    const auto previous = triggerPairs_;
    // Stored before any hook runs; the loops below use the local copies.
    triggerPairs_ = now;
    for (const auto& p : previous) {
        Collider* t = p.trigger.get();
        Collider* o = p.other.get();
        // A pair with a destroyed collider is dropped without an end call.
        if (!t || !o || contains(now, t, o)) continue;
        notify(*t, *o, false);
        // The first notification may have destroyed either collider, so both are tested again.
        if (p.trigger && p.other) notify(*o, *t, false);
    }
    for (const auto& p : now) {
        Collider* t = p.trigger.get();
        Collider* o = p.other.get();
        if (!t || !o || contains(previous, t, o)) continue;
        notify(*t, *o, true);
        if (p.trigger && p.other) notify(*o, *t, true);
    }
    ForEachLiveComponent(scene_.get(), [](Component& c) {
        // Starts run later in Tick than fixed steps, so a component gets its first FixedUpdate in
        // a later frame than its Start.
        if (c.started_) Guarded(c, "FixedUpdate", [&] { c.FixedUpdate(); });
    });
}

void Engine::RunStarts() {
    // Collected first, so a component that becomes live during another's Start waits for the next
    // frame.
    std::vector<Component*> pending;
    ForEachLiveComponent(scene_.get(), [&](Component& c) {
        if (!c.started_ && c.awoken_) pending.push_back(&c);
    });
    for (Component* c : pending) {
        // An earlier Start may have disabled or destroyed this one.
        if (!c->isLive() || c->started_) continue;
        // Set before the call, so a Start that throws is not repeated.
        c->started_ = true;
        Guarded(*c, "Start", [&] { c->Start(); });
    }
}

void Engine::RunUpdates() {
    ForEachLiveComponent(scene_.get(), [](Component& c) {
        if (c.started_) Guarded(c, "Update", [&] { c.Update(); });
    });
}

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine) {
    if (!routine) return {};
    if (!owner.IsAlive() || !owner.gameObject().activeWithParents()) {
        LogError("Coroutine couldn't be started because the game object '" + owner.gameObject().name +
                 "' is inactive!");
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = ++lastRoutineId_;
    entry->owner = Ref<Component>(&owner);
    entry->ownerKey = &owner;
    entry->root = routine.Release();
    // Entries are held by pointer, so this reference survives growth of the list when the routine
    // starts others.
    RoutineEntry& ref = *entry;
    routines_.push_back(std::move(entry));
    const RoutineHandle handle{ref.id};
    // Runs up to the first wait before the caller receives the handle.
    ResumeEntry(ref);
    return handle;
}

void Engine::ResumeEntry(RoutineEntry& entry) {
    Routine::Handle leaf = entry.Leaf();
    auto& p = leaf.promise();
    // The old wait is cleared first, because the resumed code sets the next one.
    p.wait = WaitKind::None;
    p.operation.reset();
    p.condition = nullptr;
    // A stack, since a running routine may start another, which runs inside it.
    running_.push_back(&entry);
    leaf.resume();
    running_.pop_back();
    // A routine stopped during its own run was only marked, because destroying a coroutine that is
    // not suspended is undefined; its frame goes here.
    if (entry.root.done() || entry.cancelled) {
        entry.root.destroy();
        entry.root = {};
    }
}

void Engine::StopRoutine(RoutineHandle handle) {
    for (auto& entry : routines_) {
        if (entry->id != handle.id || !entry->root) continue;
        entry->cancelled = true;
        if (!IsRunning(*entry)) {
            entry->root.destroy();
            entry->root = {};
        }
    }
}

void Engine::StopRoutinesOf(const Component& owner) {
    for (auto& entry : routines_) {
        if (entry->ownerKey != &owner || !entry->root || entry->cancelled) continue;
        entry->cancelled = true;
        if (!IsRunning(*entry)) {
            entry->root.destroy();
            entry->root = {};
        }
    }
}

bool Engine::IsRunning(const RoutineEntry& entry) const {
    return std::find(running_.begin(), running_.end(), &entry) != running_.end();
}

std::size_t Engine::RunningRoutines() const {
    return static_cast<std::size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](const auto& e) { return e->root && !e->cancelled; }));
}

void Engine::ResumeRoutines(bool endOfFrame) {
    // Routines started during this pass have already run to their first wait and are left for a
    // later pass.
    const std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineEntry& entry = *routines_[i];
        if (!entry.root || entry.cancelled) continue;
        if (!entry.owner) {
            entry.cancelled = true;
            entry.root.destroy();
            entry.root = {};
            continue;
        }
        const auto& p = entry.Leaf().promise();
        bool ready = false;
        if (endOfFrame) {
            // No frame test here: a wait begun earlier in this frame ends in this frame.
            ready = p.wait == WaitKind::EndOfFrame;
        } else if (frame_ > p.waitFrame) {
            // Reached only in a later frame than the one the wait began in, so even a wait of zero
            // seconds takes a frame.
            switch (p.wait) {
                case WaitKind::NextFrame: ready = true; break;
                case WaitKind::Seconds: ready = time_ + kTimeEpsilon >= p.resumeAt; break;
                case WaitKind::Until: ready = !p.condition || p.condition(); break;
                case WaitKind::Operation: ready = !p.operation || p.operation->isDone(); break;
                case WaitKind::None:
                case WaitKind::EndOfFrame: break;
            }
        }
        if (ready) ResumeEntry(*routines_[i]);
    }
    // Erased only after the loop, so the indices stay valid while routines run.
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const auto& e) { return !e->root; }),
                    routines_.end());
}

void Engine::AddDelayedCall(Component& owner, std::string name, double seconds, std::function<void()> fn) {
    auto call = std::make_unique<DelayedCall>();
    call->owner = Ref<Component>(&owner);
    call->ownerKey = &owner;
    call->name = std::move(name);
    // Asked for at time 2.0 with 0.5 seconds, the call is due at 2.5.
    call->due = time_ + seconds;
    call->createdFrame = frame_;
    call->fn = std::move(fn);
    delayed_.push_back(std::move(call));
}

void Engine::CancelDelayedCalls(const Component& owner, const std::string* name) {
    // Marked, not erased, because RunDelayedCalls may be walking the list.
    for (auto& call : delayed_)
        if (call->ownerKey == &owner && (!name || call->name == *name)) call->done = true;
}

bool Engine::HasDelayedCall(const Component& owner, const std::string& name) const {
    return std::any_of(delayed_.begin(), delayed_.end(),
                       [&](const auto& c) { return !c->done && c->ownerKey == &owner && c->name == name; });
}

// Runs due calls in the order they were added, not by due time; calls added meanwhile wait for a
// later frame.
void Engine::RunDelayedCalls() {
    const std::size_t count = delayed_.size();
    for (std::size_t i = 0; i < count; ++i) {
        DelayedCall& call = *delayed_[i];
        if (call.done) continue;
        if (!call.owner) {
            call.done = true;
            continue;
        }
        if (frame_ <= call.createdFrame || time_ + kTimeEpsilon < call.due) continue;
        // Marked done and moved out before it runs, so fn can add a call of the same name, and
        // HasDelayedCall no longer counts this one.
        call.done = true;
        auto fn = std::move(call.fn);
        Guarded(*call.owner, "A delayed call", fn);
    }
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), [](const auto& c) { return c->done; }),
                   delayed_.end());
}

void Engine::Reclaim() {
    if (!scene_) return;
    auto& objects = scene_->objects_;
    // Dead objects go with all their components; the loop below then drops dead components from
    // the objects that remain.
    objects.erase(std::remove_if(objects.begin(), objects.end(), [](const auto& go) { return !go->IsAlive(); }),
                  objects.end());
    for (auto& go : objects) {
        auto& comps = go->components_;
        comps.erase(std::remove_if(comps.begin(), comps.end(), [](const auto& c) { return !c->IsAlive(); }),
                    comps.end());
    }
}

GameObject* FindTagged(std::string_view tag) {
    const Engine* engine = Engine::CurrentFor("FindTagged");
    Scene* scene = engine ? engine->activeScene() : nullptr;
    return scene ? scene->FindTagged(tag) : nullptr;
}

}  // namespace kestro::engine
