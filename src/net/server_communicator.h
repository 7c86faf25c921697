/*
 * Base component whose one method runs a given callback synchronously, ignoring an empty
 * std::function, which would otherwise throw.
 */
#pragma once

#include <functional>

#include "kestro/platform/engine/component.h"

namespace kestro {

class ServerCommunicator : public engine::Component {
public:
    void RquestCallback(const std::function<void()>& callback) {
        if (callback) callback();
    }
};

}  // namespace kestro
