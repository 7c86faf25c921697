/*
 * Defines a coroutine type for work spread over frames, with a promise that holds its state
 * between steps. Each co_await in a routine's body goes through an await_transform overload, which
 * records a wait in the promise or, for another Routine, takes over its frame and runs it nested.
 * A Routine owns its frame until Release gives the handle away; from then on the receiver must
 * destroy it. The parent and child handles in the promise link a nested chain but own nothing.
 */
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "kestro/platform/engine/async_operation.h"

namespace kestro::engine {

// Awaitables a routine may wait on.
struct NextFrame {};
struct WaitSeconds {
    double seconds;
};
struct EndOfFrame {};
struct WaitUntil {
    std::function<bool()> condition;
};

enum class WaitKind { None, NextFrame, Seconds, EndOfFrame, Until, Operation };

// An id of 0 stands for no routine, so a default-made handle tests false.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// A resumable routine: a C++20 coroutine returned by a member function and started on a
// component with StartRoutine. Lazy until started; move-only; `co_await` of another Routine
// runs it at once and resumes the caller in the same step it finishes.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // Suspends at the end instead of letting the frame free itself, so done() can still be asked
    // and the owner's destroy() stays valid.
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle finished) noexcept;
        void await_resume() const noexcept {}
    };

    // Hands control back to whoever resumed the routine; the wait is already recorded in the
    // promise by then.
    struct WaitAwaiter {
        promise_type& promise;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };

    // Owns the child's frame for the length of the co_await expression. Destroying a parent that
    // is suspended here destroys this awaiter and so the child as well, which takes down a nested
    // chain from its outermost frame. It must not be copied, since both copies would destroy the
    // same handle.
    struct ChildAwaiter {
        Handle child;
        ~ChildAwaiter();
        // An empty or already finished Routine is not waited for; the parent goes straight on.
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        // Engine time in seconds, set only by a WaitSeconds await.
        double resumeAt = 0.0;
        long waitFrame = 0;
        std::function<bool()> condition;
        std::shared_ptr<LoadProgress> operation;
        Handle parent;
        Handle child;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        WaitAwaiter await_transform(NextFrame);
        WaitAwaiter await_transform(WaitSeconds wait);
        WaitAwaiter await_transform(EndOfFrame);
        WaitAwaiter await_transform(WaitUntil wait);
        template <class Op>
        requires std::is_base_of_v<LoadProgress, Op> WaitAwaiter await_transform(const std::shared_ptr<Op>& op) {
            return WaitOn(std::static_pointer_cast<LoadProgress>(op));
        }
        // Release empties the parameter, so its destructor leaves alone the frame that the awaiter
        // now owns.
        ChildAwaiter await_transform(Routine child) { return ChildAwaiter{child.Release()}; }

    private:
        WaitAwaiter WaitOn(std::shared_ptr<LoadProgress> op);
        void MarkWait(WaitKind kind);
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    Handle Release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

}  // namespace kestro::engine
