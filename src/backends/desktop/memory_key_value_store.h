#pragma once

#include <memory>

#include "kestro/platform/storage/key_value_store.h"

namespace kestro::engine {

// In memory, for tests that need no disk.
std::unique_ptr<KeyValueStore> MakeMemoryKeyValueStore();

}  // namespace kestro::engine
