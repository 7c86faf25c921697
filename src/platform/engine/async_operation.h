#pragma once

namespace kestro::engine {

// Something a routine can wait for (a request). It becomes done in a frame step, never in
// the middle of one, so a routine sees completion no earlier than the next frame.
class LoadProgress {
public:
    virtual ~LoadProgress() = default;
    virtual bool isDone() const { return done_; }

protected:
    void MarkDone() { done_ = true; }

private:
    bool done_ = false;
};

}  // namespace kestro::engine
