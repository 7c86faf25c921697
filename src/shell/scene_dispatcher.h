#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/shell/scene_configuration.h"

namespace kestro {

// Picks the experience from the launch number the host wrote, counts the chosen record's
// delay down and replaces the first scene with it. Re-reads the launch number every frame so
// that a number written after start is still honoured.
class SceneDispatcher : public engine::Component {
public:
    engine::CanvasGroup* WarningPanel = nullptr;
    engine::Text* errorText = nullptr;
    engine::GameObject* errorScreen = nullptr;
    std::vector<std::shared_ptr<SceneConfiguration>> sceneConfigurations;
    int sceneId = -1;
    bool checkCameraPermission = false;
    // Says, under the status line, why no scene starts.
    engine::Text* reasonText = nullptr;

    void OnEnable() override;
    void Start() override;
    void Update() override;

    void dispatchSceneTo(int id);
    // Only writes the launch number; the next frame's step picks it up.
    void LoadScene(int sceneID);
    void Back();
    void Quit();
    void exitKestro();
    void OnPermissionError(bool setActive);

private:
    std::optional<int> unmatched_;
};

}  // namespace kestro
