#pragma once

// The module's front door for an embedding program: the desktop platform over a data directory
// and its key-value store, the module started on it at its first scene, a frame at a time, and
// which scene is running. Stopping is destroying the module.
#include "backends/desktop/recording_java_host.h"
#include "backends/storage/sqlite_key_value_store.h"
#include "kestro/version.h"
#include "shell/launch_keys.h"
#include "shell/module/desktop_platform.h"
#include "shell/module/module.h"
#include "shell/module/scene_registry.h"
