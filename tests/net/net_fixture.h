#pragma once

#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "content_server/content_server.h"
#include "kestro/backends/desktop/in_memory_http_client.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/settings.h"
#include "support/test_world.h"

namespace kestro::test {

// A program configuration whose endpoints point at `base`.
inline std::string ProgramConfigDocument(const std::string& base) {
    return R"({"global":{"useCache":true,"crc":"c1"},
               "endpoints":{"markerServer":")" +
           base + R"(/markers/",
                            "onboardingServer":")" +
           base + R"(/onboarding",
                            "checkpointsServer":")" +
           base + R"(/checkpoints",
                            "ssoProfile":")" +
           base + R"(/profile",
                            "score":")" +
           base + R"(/score"},
               "greenScreen":{}})";
}

inline content::Response Reply(int status, std::string body, int delayMs = 0,
                               std::string contentType = "application/json") {
    content::Response r;
    r.status = status;
    r.body = std::move(body);
    r.delayMs = delayMs;
    r.contentType = std::move(contentType);
    return r;
}

inline TestWorld::Options Trusting(const content::ContentServer& server) {
    TestWorld::Options options;
    options.caFile = server.caFile();
    return options;
}

// A world and a scene built by the test, for fetchers; the default program configuration URL
// points at "/config.json" below `base`.
class FetcherTest : public ::testing::Test {
protected:
    FetcherTest(TestWorld::Options options, std::string base) : world(std::move(options)), base_(std::move(base)) {
        engine::Settings::Current().Clear();
        engine::Settings::Current().Set(engine::setting::kProgramConfigUrl, Url("/config.json"));
        world.engine().RegisterScene(1, "Net", [this](engine::Scene& s) {
            if (build) build(s);
        });
    }
    ~FetcherTest() override { engine::Settings::Current().Clear(); }

    std::string Url(const std::string& path) const { return base_ + path; }

    engine::Scene& Load(std::function<void(engine::Scene&)> builder) {
        build = std::move(builder);
        return *world.engine().LoadSceneNow(1);
    }

    template <class T>
    T& Add(engine::Scene& scene, const std::string& name) {
        return scene.CreateGameObject(name).AttachComponent<T>();
    }

    // Frames until every transfer has been seen done (and a couple more for routines).
    void Settle() {
        ASSERT_TRUE(world.TickUntil([&] { return engine::Platform().http->InFlight() == 0; }));
        world.Tick();
        world.Tick();
    }

    engine::LogCapture& log() { return world.log(); }

    TestWorld world;
    std::function<void(engine::Scene&)> build;

private:
    std::string base_;
};

struct WithTestServer {
    content::ContentServer server;
};

// The HTTPS fixture server and a world that trusts it.
class NetTest : public WithTestServer, public FetcherTest {
protected:
    NetTest() : FetcherTest(Trusting(server), server.baseUrl()) {}

    void ServeProgramConfig() { server.ServeText("/config.json", ProgramConfigDocument(server.baseUrl())); }
};

struct WithInMemoryHttp {
    backends::desktop::InMemoryHttpClient http;
};

// A world whose requests are answered from memory: for what fetchers do with answers and
// failures, without a network.
class InMemoryNetTest : public WithInMemoryHttp, public FetcherTest {
protected:
    InMemoryNetTest() : FetcherTest({.http = &http}, "https://content.test") {}

    void ServeProgramConfig() { http.Answer(Url("/config.json"), ProgramConfigDocument(Url(""))); }
};

}  // namespace kestro::test
