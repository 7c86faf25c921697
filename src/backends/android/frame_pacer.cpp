#include "kestro/backends/android/frame_pacer.h"

#include <android/choreographer.h>

namespace kestro::backends::android {

struct FramePacer::State {
    Frame frame;
    AChoreographer* choreographer = nullptr;
    bool running = false;
    // Each Start begins a new chain of callbacks; one left from before a Stop ends its own chain.
    unsigned chain = 0;
};

namespace {

// The choreographer cannot take a callback back: each one holds only a weak reference, so a
// callback that fires after the pacer is gone does nothing.
struct Pending {
    std::weak_ptr<void> state;
    unsigned chain;
};

}  // namespace

FramePacer::FramePacer(Frame frame) : state_(std::make_shared<State>()) { state_->frame = std::move(frame); }

FramePacer::~FramePacer() { Stop(); }

bool FramePacer::Start(std::string* error) {
    if (state_->running) return true;
    state_->choreographer = AChoreographer_getInstance();
    if (!state_->choreographer) {
        if (error) *error = "frame pacing needs a thread with a looper: start it on the host's UI or render thread";
        return false;
    }
    state_->running = true;
    ++state_->chain;
    Post(state_);
    return true;
}

void FramePacer::Stop() { state_->running = false; }

bool FramePacer::running() const { return state_->running; }

void FramePacer::Post(const std::shared_ptr<State>& state) {
    AChoreographer_postFrameCallback(state->choreographer, &FramePacer::OnFrame, new Pending{state, state->chain});
}

void FramePacer::OnFrame(long frameTimeNanos, void* data) {
    const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    const auto state = std::static_pointer_cast<State>(pending->state.lock());
    if (!state || !state->running || pending->chain != state->chain) return;
    state->frame(frameTimeNanos);
    // The frame may have stopped the pacer, or stopped and started it (a new chain is posted).
    if (state->running && pending->chain == state->chain) Post(state);
}

}  // namespace kestro::backends::android
