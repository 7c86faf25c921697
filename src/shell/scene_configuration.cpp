/*
 * Counts a scene's delay down by one frame per call and, once it has dropped below zero, asks the
 * engine to load the scene.
 */
#include "kestro/shell/scene_configuration.h"

#include <charconv>
#include <string>

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"

namespace kestro {

namespace {

std::string FloatText(float value) {
    char buffer[32];
    // to_chars writes no terminating zero, so the string is built from the range up to the
    // returned end pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

}  // namespace

void SceneConfiguration::DispatchSceneTo() {
    // Zero still counts as waiting. With 0.5 s frames, 2.5 reaches 0 after five calls, the sixth
    // makes it -0.5 and the seventh requests the scene.
    if (time >= 0.0f) {
        time -= static_cast<float>(engine::DeltaTime());
        return;
    }
    engine::Log("Loading after..." + FloatText(time));
    engine::Engine::Current().LoadScene(scene_index);
}

}  // namespace kestro
