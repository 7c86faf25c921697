#pragma once

// The module's front door for an embedding program: the desktop platform over a data directory
// (its key-value store holds the launch keys the host writes), the module started on it at its
// first scene, a frame at a time, which scene is running, and the stop.
#include "backends/desktop/desktop_platform.h"
#include "kestro/version.h"
#include "shell/launch_keys.h"
#include "shell/module/module.h"
#include "shell/module/scene_registry.h"
