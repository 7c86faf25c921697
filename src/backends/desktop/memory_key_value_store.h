#pragma once

#include <memory>

#include "kestro/platform/storage/key_value_store.h"

namespace kestro::backends::desktop {

// In memory, for tests that need no disk.
std::unique_ptr<platform::KeyValueStore> MakeMemoryKeyValueStore();

}  // namespace kestro::backends::desktop
