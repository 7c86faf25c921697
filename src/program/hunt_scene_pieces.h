#pragma once

#include <string>
#include <vector>

#include "images/gameday_server_load_image.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"
#include "program/lang_picker.h"
#include "program/onboarding.h"
#include "program/target_slot.h"

// The pieces BuildHuntScene puts together; each builds one part of the hunt scene's layout.
namespace GamedayProgram::HuntScenePieces {

engine::GameObject& UiObject(engine::Scene& scene, const std::string& name, engine::Transform& parent);
// A raw image with the hunt image widget on it.
ServerLoadImage& ImageWidget(engine::Scene& scene, const std::string& name, engine::Transform& parent);
// A screen panel, hidden until someone shows it.
engine::GameObject& HiddenPanel(engine::Scene& scene, const std::string& name, engine::Transform& parent);
void AddPicker(engine::GameObject& object, AllAssets item);

std::vector<TargetSlot*> BuildTargetSlots(engine::Scene& scene, int count);
Onboarding& BuildOnboarding(engine::Scene& scene, engine::Transform& canvas);
// The camera, progress and leaderboard screens and the navigation bar.
void BuildHuntScreens(engine::Scene& scene, engine::Transform& canvas);

}  // namespace GamedayProgram::HuntScenePieces
