#pragma once

#include <string>

#include <glm/glm.hpp>
#include <vector>

#include "kestro/images/gameday_server_load_image.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/program/hunt_navigation.h"
#include "kestro/program/lang_picker.h"
#include "kestro/program/onboarding.h"
#include "kestro/program/target_slot.h"

// The pieces BuildHuntScene puts together; each builds one part of the hunt scene's layout.
namespace kestro::GamedayProgram::HuntScenePieces {

// Laid out on the 1080x1920 reference of the hunt's canvas. The navigation strip along the
// bottom is kNavHeight tall; what must stay clear of it keeps above that.
inline constexpr float kNavHeight = 220.0f;
inline constexpr glm::vec4 kPanelShade{0.06f, 0.07f, 0.10f, 0.92f};
inline constexpr glm::vec4 kButtonShade{0.16f, 0.18f, 0.25f, 1.0f};
inline constexpr glm::vec4 kTextOutline{0.0f, 0.0f, 0.0f, 0.85f};

engine::GameObject& UiObject(engine::Scene& scene, const std::string& name, engine::Transform& parent);
// A raw image with the hunt image widget on it.
ServerLoadImage& ImageWidget(engine::Scene& scene, const std::string& name, engine::Transform& parent);
// A screen panel, hidden until someone shows it.
engine::GameObject& HiddenPanel(engine::Scene& scene, const std::string& name, engine::Transform& parent);
void AddPicker(engine::GameObject& object, AllAssets item);
// A text of that size in the element's rectangle.
engine::Text& Label(engine::Scene& scene, const std::string& name, engine::Transform& parent, std::string text,
                    int fontSize);

std::vector<TargetSlot*> BuildTargetSlots(engine::Scene& scene, int count);
Onboarding& BuildOnboarding(engine::Scene& scene, engine::Transform& canvas);
// The camera, progress and leaderboard screens, the navigation bar and what drives them.
HuntNavigation& BuildHuntScreens(engine::Scene& scene, engine::Transform& canvas);

}  // namespace kestro::GamedayProgram::HuntScenePieces
