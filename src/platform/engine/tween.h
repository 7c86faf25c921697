#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "kestro/platform/engine/object.h"

namespace kestro::engine {

class CanvasGroup;
class Image;
class RawImage;
class Text;
class Transform;

enum class Ease { Linear, OutQuad, InQuad, InOutQuad, OutBounce };

float Evaluate(Ease ease, float t);

// One value animation. A tween created during a frame is first advanced in the next frame's
// tween step; it applies from + (to - from) * ease(elapsed / duration) and completes when
// elapsed reaches the duration (a duration of 0 completes at its first step).
class Tween {
public:
    Tween& SetEase(Ease ease) {
        ease_ = ease;
        return *this;
    }
    Tween& OnComplete(std::function<void()> fn) {
        onComplete_ = std::move(fn);
        return *this;
    }
    // The completion runs only if `owner` is still alive then.
    Tween& OnComplete(const Object& owner, std::function<void()> fn) {
        onComplete_ = [owner = owner.LifeToken(), fn = std::move(fn)] {
            if (!owner.expired()) fn();
        };
        return *this;
    }
    // The tween stops (without completing) once the target is destroyed.
    Tween& SetTarget(const Object& target) {
        target_ = target.LifeToken();
        hasTarget_ = true;
        return *this;
    }
    void Kill() { killed_ = true; }
    bool isActive() const { return !killed_ && !finished_; }
    std::uint64_t id() const { return id_; }

private:
    friend class TweenManager;
    std::uint64_t id_ = 0;
    float from_ = 0, to_ = 0;
    double duration_ = 0, elapsed_ = 0;
    long createdFrame_ = 0;
    Ease ease_ = Ease::OutQuad;
    std::function<void(float)> onUpdate_;
    std::function<void()> onComplete_;
    std::weak_ptr<int> target_;
    bool hasTarget_ = false;
    bool killed_ = false;
    bool finished_ = false;
};

// Ticked once per frame by the engine; tweens run in the order they were started.
class TweenManager {
public:
    Tween& Value(float from, float to, double duration, std::function<void(float)> onUpdate);
    void Step(double dt, long frame);
    void KillAll();
    std::size_t ActiveCount() const;

private:
    std::vector<std::unique_ptr<Tween>> tweens_;
    std::uint64_t lastId_ = 0;
    long currentFrame_ = 0;
    friend class Engine;
};

// Helpers on the current engine's manager. Fades start from the current value.
Tween& TweenValue(float from, float to, double duration, std::function<void(float)> onUpdate);
Tween& FadeCanvasGroup(CanvasGroup& group, float to, double duration);
Tween& FadeImage(Image& image, float to, double duration);
Tween& FadeRawImage(RawImage& image, float to, double duration);
Tween& FadeText(Text& text, float to, double duration);
Tween& MoveLocal(Transform& transform, const glm::vec3& to, double duration);
Tween& MoveLocalY(Transform& transform, float to, double duration);
Tween& TweenFillAmount(Image& image, float to, double duration);

}  // namespace kestro::engine
