/*
 * Loads a scene holding one setConfig object and checks the app_id left in the world's store.
 * Settings must be in place before PlaceSetConfig, since the tests read the store straight after
 * the load.
 */
#include "kestro/shell/set_config.h"

#include <gtest/gtest.h>

#include "kestro/platform/engine/settings.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

class SetConfigTest : public ::testing::Test {
protected:
    // Settings are reached through a static call rather than the world, so they are cleared here
    // to keep one test's client id out of the next.
    void TearDown() override { engine::Settings::Current().Clear(); }

    void PlaceSetConfig() {
        world.engine().RegisterScene(
            0, "First", [](engine::Scene& s) { s.CreateGameObject("setConfig").AttachComponent<setConfig>(); });
        world.engine().LoadSceneNow(0);
    }

    kestro::test::TestWorld world;
};

TEST_F(SetConfigTest, OverwritesTheHostsAppIdWithTheDefaultClientId) {
    world.store().SetString("app_id", "HOST_WRITTEN");
    PlaceSetConfig();
    EXPECT_EQ(world.store().GetString("app_id"), "KTR_ODL");
}

TEST_F(SetConfigTest, WritesTheDeploymentsClientId) {
    engine::Settings::Current().Set(engine::setting::kClientId, "VENUE_42");
    PlaceSetConfig();
    EXPECT_EQ(world.store().GetString("app_id"), "VENUE_42");
}

}  // namespace

}  // namespace kestro::test
