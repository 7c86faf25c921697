// The portal's cold start with the sample content served by Debian's nginx over HTTP/2, as a
// deployment's content network serves it: the document and every picture as streams of one
// connection, none opened ahead.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "kestro/platform/engine/settings.h"
#include "kestro/shell/launch_keys.h"
#include "kestro/shell/module/scene_registry.h"
#include "support/http2_server.h"
#include "support/test_world.h"

namespace kestro::test {
namespace {

TEST(PortalOverHttp2, AColdStartFetchesEverythingOverOneConnection) {
    Http2Server server;
    ASSERT_TRUE(server.running()) << server.why();
    server.ServeDirectory("/", std::filesystem::path(KESTRO_SOURCE_DIR) / "content");
    engine::Settings::Current().Set(engine::setting::kCaBundle, server.caFile().string());
    {
        TestWorld world(TestWorld::Options{.caFile = server.caFile()});
        world.store().SetInt("scene_id", shell::kPortalScene);
        world.store().SetString(LaunchKeys::kConfigUrl, server.baseUrl() + "/portal/config.json");
        shell::RegisterScenes(world.engine());
        world.engine().LoadSceneNow(shell::kPortalScene);
        ASSERT_TRUE(world.TickUntil([&] { return world.log().Contains("Downloaded All Images"); }));
    }
    engine::Settings::Current().Clear();

    const auto logged = server.WaitForRequests(11);
    ASSERT_EQ(logged.size(), 11u) << "the document and its ten pictures";
    EXPECT_EQ(logged.front().path, "/portal/config.json");
    std::set<std::string> connections, paths;
    for (const auto& request : logged) {
        EXPECT_EQ(request.method, "GET") << request.path;
        EXPECT_EQ(request.status, 200) << request.path;
        EXPECT_EQ(request.protocol, "HTTP/2.0") << request.path;
        connections.insert(request.connection);
        paths.insert(request.path);
    }
    EXPECT_EQ(paths.size(), 11u) << "each fetched once";
    EXPECT_EQ(connections.size(), 1u);
}

}  // namespace
}  // namespace kestro::test
