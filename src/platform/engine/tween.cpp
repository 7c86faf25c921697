/*
 * Runs timed value animations and offers helpers that aim them at UI and transform fields. A
 * helper reads the start value when called, wraps the field write in a lambda and registers it
 * through TweenValue with the current engine's manager. Step then advances the tweens once per
 * frame, calls their updates and completions, and removes those that ended. A returned reference
 * therefore holds only until the step that removes its tween.
 */
#include "kestro/platform/engine/tween.h"

#include <algorithm>

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/platform/engine/ui.h"

namespace kestro::engine {

float Evaluate(Ease ease, float t) {
    // Progress outside 0..1 is held at the ends, so no curve runs past its end value.
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear: return t;
        // Equals 1 - (1 - t)^2: fast at first, then slowing, with 0.75 already reached at t = 0.5.
        case Ease::OutQuad: return -t * (t - 2.0f);
        case Ease::InQuad: return t * t;
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
        case Ease::OutBounce: {
            constexpr float n = 7.5625f;
            constexpr float d = 2.75f;
            // Four parabolas that meet at value 1. The first rises from 0 to 1 at t = 1 / 2.75;
            // the later ones dip to 0.75, 0.9375 and 0.984375 at their middles.
            if (t < 1.0f / d) return n * t * t;
            if (t < 2.0f / d) {
                t -= 1.5f / d;
                return n * t * t + 0.75f;
            }
            if (t < 2.5f / d) {
                t -= 2.25f / d;
                return n * t * t + 0.9375f;
            }
            t -= 2.625f / d;
            return n * t * t + 0.984375f;
        }
    }
    return t;
}

Tween& TweenManager::Value(float from, float to, double duration, std::function<void(float)> onUpdate) {
    auto tween = std::make_unique<Tween>();
    tween->id_ = ++lastId_;
    tween->from_ = from;
    tween->to_ = to;
    tween->duration_ = duration;
    // The creation frame lets Step skip the tween for the rest of this frame. Without an engine,
    // the frame of the last Step stands in.
    tween->createdFrame_ = Engine::HasCurrent() ? Engine::Current().frameCount() : currentFrame_;
    tween->onUpdate_ = std::move(onUpdate);
    tweens_.push_back(std::move(tween));
    return *tweens_.back();
}

void TweenManager::Step(double dt, long frame) {
    currentFrame_ = frame;
    // Callbacks may start tweens while the loop runs. The count taken here leaves those for a
    // later step, and since the vector holds pointers, `t` stays valid when it grows.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Tween& t = *tweens_[i];
        if (t.killed_ || t.finished_ || t.createdFrame_ >= frame) continue;
        // Checked before the update, because the helpers' lambdas write through raw pointers to
        // the target.
        if (t.hasTarget_ && t.target_.expired()) {
            t.killed_ = true;
            continue;
        }
        t.elapsed_ += dt;
        // The slack absorbs rounding in the summed steps: ten steps of 0.1 add up to slightly less
        // than 1.0 and would otherwise need an eleventh.
        const bool done = t.elapsed_ + 1e-9 >= t.duration_;
        const float progress = done || t.duration_ <= 0.0 ? 1.0f : static_cast<float>(t.elapsed_ / t.duration_);
        // From 0 to 10 with OutQuad, progress 0.4 eases to 0.64 and gives 6.4.
        const float value = t.from_ + (t.to_ - t.from_) * Evaluate(t.ease_, progress);
        if (t.onUpdate_) t.onUpdate_(value);
        // The update itself may have killed the tween, in which case its completion must not run.
        if (!done || t.killed_) continue;
        t.finished_ = true;
        if (t.onComplete_) {
            // Moved out and marked finished first, so the callback already sees the tween as
            // inactive and runs once.
            auto complete = std::move(t.onComplete_);
            complete();
        }
    }
    tweens_.erase(
        std::remove_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->killed_ || t->finished_; }),
        tweens_.end());
}

void TweenManager::KillAll() {
    // Only marks the tweens, because a callback may call this while Step is iterating; Step erases
    // them at its end.
    for (auto& t : tweens_) t->killed_ = true;
}

std::size_t TweenManager::ActiveCount() const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->isActive(); }));
}

Tween& TweenValue(float from, float to, double duration, std::function<void(float)> onUpdate) {
    if (Engine* engine = Engine::CurrentFor("TweenValue"))
        return engine->tweens().Value(from, to, duration, std::move(onUpdate));
    // A tween no manager holds: it never runs, and the next such call replaces it.
    static Tween detached;
    detached = Tween{};
    return detached;
}

Tween& FadeCanvasGroup(CanvasGroup& group, float to, double duration) {
    CanvasGroup* g = &group;
    // The SetTarget call is what ties the raw pointer in the lambda to the group's lifetime.
    return TweenValue(group.alpha, to, duration, [g](float v) { g->alpha = v; }).SetTarget(group);
}

Tween& FadeImage(Image& image, float to, double duration) {
    Image* i = &image;
    return TweenValue(image.color.a, to, duration, [i](float v) { i->color.a = v; }).SetTarget(image);
}

Tween& FadeRawImage(RawImage& image, float to, double duration) {
    RawImage* i = &image;
    return TweenValue(image.color.a, to, duration, [i](float v) { i->color.a = v; }).SetTarget(image);
}

Tween& FadeText(Text& text, float to, double duration) {
    Text* t = &text;
    return TweenValue(text.color.a, to, duration, [t](float v) { t->color.a = v; }).SetTarget(text);
}

Tween& MoveLocal(Transform& transform, const glm::vec3& to, double duration) {
    Transform* tr = &transform;
    const glm::vec3 from = transform.localPosition;
    // Animates a 0..1 factor and blends the whole vector, so x, y and z are all overwritten at
    // each update. The owning game object serves as the target, since Transform is not an Object.
    return TweenValue(0.0f, 1.0f, duration, [tr, from, to](float v) { tr->localPosition = from + (to - from) * v; })
        .SetTarget(transform.gameObject());
}

Tween& MoveLocalY(Transform& transform, float to, double duration) {
    Transform* tr = &transform;
    // Writes y alone, leaving x and z free to be changed elsewhere during the move.
    return TweenValue(transform.localPosition.y, to, duration, [tr](float v) { tr->localPosition.y = v; })
        .SetTarget(transform.gameObject());
}

Tween& TweenFillAmount(Image& image, float to, double duration) {
    Image* i = &image;
    return TweenValue(image.fillAmount, to, duration, [i](float v) { i->fillAmount = v; }).SetTarget(image);
}

}  // namespace kestro::engine
