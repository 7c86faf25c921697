#pragma once

namespace kestro::engine {

// A platform service whose finished background work becomes visible on the main thread at one
// point of the frame (the engine's network step).
class PolledService {
public:
    virtual ~PolledService() = default;
    virtual void Poll() = 0;
};

}  // namespace kestro::engine
