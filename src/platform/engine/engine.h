#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/input.h"
#include "kestro/platform/engine/routine.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/tween.h"
#include "kestro/platform/engine/ui_pointer.h"

namespace kestro::platform {
class ARWorld;
class CertificateVerifier;
class Gallery;
class HttpClient;
class ImageTrackingKit;
class JavaBridge;
class KeyValueStore;
class MediaProbe;
class PictureCodec;
class ShareSheet;
class TextureCompressor;
}  // namespace kestro::platform

namespace kestro::engine {

class Application;
class Clock;
class FrameRenderer;
class PolledService;

// The platform kinds the module reaches. Chosen in one place (the desktop host, the test
// fixtures); subsystem code only sees these interfaces. Any may be null where unused.
struct Services {
    Application* application = nullptr;
    platform::KeyValueStore* store = nullptr;
    platform::HttpClient* http = nullptr;
    platform::MediaProbe* media = nullptr;
    platform::JavaBridge* java = nullptr;
    platform::ARWorld* ar = nullptr;
    platform::ImageTrackingKit* tracking = nullptr;
    platform::Gallery* gallery = nullptr;
    platform::ShareSheet* share = nullptr;
    Clock* clock = nullptr;
    FrameRenderer* renderer = nullptr;
    // Hold no state that a call changes: safe on any thread (see Engine::SharedPictureCodec).
    const platform::CertificateVerifier* certificates = nullptr;
    const platform::PictureCodec* pictures = nullptr;
    const platform::TextureCompressor* compressor = nullptr;
    // Polled in this order in the network step: the HTTP client, the gallery, the share sheet.
    std::vector<PolledService*> polled;
};

struct SceneLoaded {
    int buildIndex;
    std::string name;
};

// The runtime. One main thread; one engine current at a time (the one last constructed).
// Tick(dt) runs one frame in a fixed order:
//   1. virtual time advances by dt; the pointer reaches the UI it is over (a button clicks
//      when it comes up on it); fixed physics steps (50 Hz, accumulated), each with
//      trigger enter/exit, then FixedUpdate;
//   2. network completions become visible (HttpClient::Poll), then ended gallery saves and
//      shares (Gallery::Poll, ShareSheet::Poll);
//   3. Start of components that became active;
//   4. Update;
//   5. routines waiting on a frame, a delay, a condition or a request;
//   6. delayed calls (Invoke);
//   7. tweens;
//   8. rendering;
//   9. routines waiting for the end of the frame;
//  10. a requested scene load takes effect; destroyed objects are reclaimed.
class Engine {
public:
    explicit Engine(Services services);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine; only while one exists (HasCurrent). Entry points that can be reached
    // without one ask CurrentFor, which then logs the call (and the object it was called on)
    // and returns null.
    static Engine& Current();
    static bool HasCurrent();
    static Engine* CurrentFor(std::string_view call, std::string_view object = {});

    Services& services() { return services_; }
    // The picture codec and the block compressor of the engine constructed last, for work on
    // other threads (which must not reach the engine itself); null with none.
    static const platform::PictureCodec* SharedPictureCodec();
    static const platform::TextureCompressor* SharedTextureCompressor();

    void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
    // Single mode: at the end of the current frame every loaded scene is replaced.
    void LoadScene(int buildIndex);
    // Loads at once (for a host's first scene and for tests).
    Scene* LoadSceneNow(int buildIndex);
    Scene* activeScene() const { return scene_.get(); }
    // For tools that inspect a scene's layout: builds it apart from the loaded one and wakes
    // nothing in it (no Awake, no OnEnable, no frames).
    std::unique_ptr<Scene> BuildSceneAsleep(int buildIndex);
    Event<const SceneLoaded&> SceneLoadedEvent;

    void Tick(double dt);

    double time() const { return time_; }
    double deltaTime() const { return deltaTime_; }
    long frameCount() const { return frame_; }
    static constexpr double kFixedDeltaTime = 0.02;

    Input& input() { return input_; }
    TweenManager& tweens() { return tweens_; }

    // Runs the builder with waking deferred, then wakes what it made, in creation order.
    GameObject& BuildInto(Scene& scene, const std::function<GameObject&(Scene&)>& builder);

    // Routines and delayed calls (used by Component).
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(const Component& owner);
    void AddDelayedCall(Component& owner, std::string name, double seconds, std::function<void()> fn);
    void CancelDelayedCalls(const Component& owner, const std::string* name);
    bool HasDelayedCall(const Component& owner, const std::string& name) const;
    std::size_t RunningRoutines() const;

private:
    struct RoutineEntry;
    struct DelayedCall;
    struct TriggerPair;

    void StepPointer();
    void RunFixedStep();
    void RunStarts();
    void RunUpdates();
    void ResumeRoutines(bool endOfFrame);
    void RunDelayedCalls();
    void ApplySceneLoad();
    void Reclaim();
    void ResumeEntry(RoutineEntry& entry);
    bool IsRunning(const RoutineEntry& entry) const;

    Services services_;
    std::map<int, std::pair<std::string, SceneBuilder>> builders_;
    std::unique_ptr<Scene> scene_;
    int pendingLoad_ = -1;
    bool hasPendingLoad_ = false;

    double time_ = 0.0;
    double deltaTime_ = 0.0;
    double fixedAccumulator_ = 0.0;
    long frame_ = 0;

    Input input_;
    UiPointer pointer_;
    TweenManager tweens_;

    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::uint64_t lastRoutineId_ = 0;
    std::vector<RoutineEntry*> running_;  // entries being resumed, innermost last
    std::vector<std::unique_ptr<DelayedCall>> delayed_;
    std::vector<TriggerPair> triggerPairs_;

    Engine* previous_ = nullptr;
    std::thread::id mainThread_;
};

// Shortcuts to the current engine; with none running they log and return zero or nothing.
double DeltaTime();
double Now();
Services& Platform();
GameObject* FindTagged(std::string_view tag);

}  // namespace kestro::engine
