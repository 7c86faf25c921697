#pragma once

#include <string_view>

namespace kestro::engine {

// Whether the calling thread is the main thread: the one that constructed the running engine
// (any thread while none runs). Off it, logs the call (and the object it was called on) and
// "call it from the main thread", then returns false; the caller then does nothing it can
// leave undone.
bool OnMainThread(std::string_view call, std::string_view object = {});

}  // namespace kestro::engine
