#pragma once

#include "kestro/export.h"

namespace kestro {

namespace engine {
struct Services;
}

// What the module runs on: a service for every platform kind, chosen by one platform (the
// desktop one, or a phone's). A module only borrows it, so it outlives every module made over
// it. A new platform fills engine::Services from the package's internal headers.
class KESTRO_EXPORT Platform {
public:
    virtual ~Platform() = default;
    // The services a module is given when it is made; they stay the platform's.
    virtual engine::Services services() = 0;
};

}  // namespace kestro
