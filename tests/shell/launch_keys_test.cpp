/*
 * Checks the values that the host passes through the store: text keys with their defaults, and the
 * integer launch number. A table pairs each text key with its reader and fallback, and one test
 * reads the whole table before and after the keys are written.
 */
#include "kestro/shell/launch_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/test_world.h"

namespace kestro::test {

namespace {

struct TextKey {
    const char* key;
    // A std::function lets plain readers and ConfigUrl, which needs its default as an argument,
    // share one table.
    std::function<std::string()> read;
    const char* fallback;
};

const TextKey kTextKeys[] = {
    {"app_id", LaunchKeys::AppId, ""},
    {"kestro_config", [] { return LaunchKeys::ConfigUrl("https://config.example/default.json"); },
     "https://config.example/default.json"},
    {"feature_locale", LaunchKeys::Locale, "en-EN"},
    {"sso_ticket", LaunchKeys::SsoTicket, ""},
    {"username", LaunchKeys::Username, "UserNameIsNotDefined"},
    {"user_email", LaunchKeys::UserEmail, "EmailIsNotDefined"},
    {"firstName", LaunchKeys::FirstName, ""},
    {"lastName", LaunchKeys::LastName, ""},
    {"ombrix_id", LaunchKeys::OmbrixId, ""},
};

TEST(LaunchKeys, AbsentKeysReadTheirDefaultsAndWrittenKeysTheirValues) {
    kestro::test::TestWorld world;
    EXPECT_EQ(LaunchKeys::SceneId(), -1);
    for (const auto& k : kTextKeys) EXPECT_EQ(k.read(), k.fallback) << k.key;

    // Each key gets a text naming itself, and the keys are written before they are read back. A
    // reader that used another row's key would return the wrong name.
    for (const auto& k : kTextKeys) world.store().SetString(k.key, std::string("value of ") + k.key);
    for (const auto& k : kTextKeys) EXPECT_EQ(k.read(), std::string("value of ") + k.key) << k.key;
}

TEST(LaunchKeys, SceneIdIsAnIntegerKey) {
    kestro::test::TestWorld world;
    // The type counts as well as the name: the text "2" reads as absent, and the fallback -1 is
    // returned.
    world.store().SetString("scene_id", "2");
    EXPECT_EQ(LaunchKeys::SceneId(), -1) << "a text under scene_id is not a launch number";
    LaunchKeys::SetSceneId(2);
    EXPECT_EQ(world.store().GetInt("scene_id", -1), 2);
    EXPECT_EQ(LaunchKeys::SceneId(), 2);
    EXPECT_TRUE(LaunchKeys::Has("scene_id"));
    EXPECT_FALSE(LaunchKeys::Has("analyticsDebug"));
}

}  // namespace

}  // namespace kestro::test
