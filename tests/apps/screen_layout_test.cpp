/*
 * Builds three of the shell's scenes asleep at seven screen shapes and checks where their
 * interface would land, without running a frame. Misplaced turns the layout of one scene into a
 * text of offenders, so an empty string means a pass and a failure prints names with their
 * rectangles. The 21 combinations each get their own application and engine, while one in-memory
 * store serves them all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "kestro/backends/desktop/memory_key_value_store.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/engine/ui_layout.h"
#include "kestro/platform/storage/key_value_store.h"
#include "kestro/shell/module/scene_registry.h"

namespace kestro::test {

namespace {

struct Shape {
    int width, height;
};
// Phones from small to tall, and two tablets.
const Shape kShapes[] = {{540, 960}, {720, 1280}, {1080, 1920}, {1080, 2400}, {1440, 3200}, {768, 1024}, {1536, 2048}};

// What of a scene's screen-space layout leaves the screen or is too small to tap: every
// control (shown or not yet) and every text of every screen.
std::string Misplaced(const engine::Scene& scene, Shape shape) {
    const glm::vec2 screen{shape.width, shape.height};
    // A control's shorter side must reach a twentieth of the screen's shorter side: 27 pixels at
    // 540x960, 54 at 1080x1920.
    const float smallest = std::min(screen.x, screen.y) / 20.0f;
    std::ostringstream out;
    for (const auto& canvas : engine::LayoutCanvases(scene, screen)) {
        if (canvas.worldSpace) continue;
        for (const auto& element : canvas.elements) {
            const bool control = element.object->FindComponent<engine::Button>() != nullptr;
            if (!control && element.kind != engine::UiElement::Kind::Text) continue;
            // The box starts inside out, so the first corner replaces both bounds whatever its
            // sign.
            glm::vec2 min{1e9f}, max{-1e9f};
            for (const glm::vec2 c : engine::CanvasCorners(element)) {
                min = glm::min(min, c);
                max = glm::max(max, c);
            }
            // Half a pixel of slack on each side keeps rounding in the layout from counting as off
            // the screen.
            const bool inside = min.x >= -0.5f && min.y >= -0.5f && max.x <= screen.x + 0.5f &&
                                max.y <= screen.y + 0.5f;
            const bool tappable = !control || std::min(max.x - min.x, max.y - min.y) >= smallest;
            if (!inside || !tappable)
                out << element.object->name << " (" << min.x << "," << min.y << ")-(" << max.x << "," << max.y << ") ";
        }
    }
    return out.str();
}

TEST(ScreenLayout, EveryControlAndTextOfEveryScreenIsOnTheScreenAtEveryShape) {
    // Declared outside the loops because the services hold a bare pointer to it: it has to outlive
    // the engines built below.
    auto store = backends::desktop::MakeMemoryKeyValueStore();
    for (const int index : {shell::kFirstScene, shell::kPortalScene, shell::kHuntScene})
        for (const Shape shape : kShapes) {
            SCOPED_TRACE("scene " + std::to_string(index) + " at " + std::to_string(shape.width) + "x" +
                         std::to_string(shape.height));
            engine::DesktopApplication app("/nonexistent", "/nonexistent", shape.width, shape.height);
            engine::Services services;
            services.store = store.get();
            services.application = &app;
            engine::Engine eng(services);
            shell::RegisterScenes(eng);
            const auto scene = eng.BuildSceneAsleep(index);
            ASSERT_TRUE(scene);
            EXPECT_EQ(Misplaced(*scene, shape), "");
        }
}

}  // namespace

}  // namespace kestro::test
