#pragma once

#include <utility>

#include "platform/engine/object.h"

namespace kestro::Portal {

// A handler for an event that outlives the component: it calls fn(component, args...) only
// while the component is alive.
template <class T, class Fn>
auto WhileAlive(T& component, Fn fn) {
    return [ref = engine::Ref<T>(&component), fn = std::move(fn)](auto&&... args) {
        if (ref) fn(*ref, std::forward<decltype(args)>(args)...);
    };
}

}  // namespace kestro::Portal
