#pragma once

namespace kestro {

// One launchable scene: the launch number that selects it, the build index to load and the
// delay before loading. Shared by reference so that the countdown outlives any dispatcher.
class SceneConfiguration {
public:
    int scene_id = 0;
    int scene_index = 0;
    bool CheckCameraPermission = false;
    float time = 2.5f;

    // One countdown step: counts the delay down by the last frame's duration, or, once the
    // delay is below zero, requests the scene (again on every later step).
    void DispatchSceneTo();
};

}  // namespace kestro
