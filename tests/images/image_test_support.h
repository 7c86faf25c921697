#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content_server/content_server.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/engine/texture.h"
#include "support/test_world.h"

namespace kestro::test {

// A small solid picture; `shade` tells pictures apart.
inline engine::Texture Picture(int width, int height, std::uint8_t shade) {
    engine::Texture texture(width, height);
    auto& pixels = texture.pixels();
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = shade;
        pixels[i + 1] = static_cast<std::uint8_t>(255 - shade);
        pixels[i + 2] = 40;
        pixels[i + 3] = 255;
    }
    return texture;
}

inline std::vector<unsigned char> PngBytes(int width, int height, std::uint8_t shade) {
    return backends::graphics::EncodePng(Picture(width, height, shade));
}

inline std::vector<unsigned char> JpegBytes(int width, int height, std::uint8_t shade) {
    return backends::graphics::EncodeJpeg(Picture(width, height, shade));
}

// An address whose last segment is longer than a file name may be: its disk copy cannot be written.
inline std::string TooLongForAFileName(const std::string& extension) { return std::string(300, 'n') + extension; }

// Marks a file immutable, so that not even root can remove it or its directory; false where
// the file system has no such flag.
bool MakeImmutable(const std::filesystem::path& file, bool immutable);

// A component to run routines on, as the widgets and start-ups do.
class RoutineHost : public engine::Component {};

// Launches of one installation: every world shares one data directory that outlives them,
// and all of them talk to one fixture server.
class LaunchTest : public ::testing::Test {
protected:
    LaunchTest() {
        engine::Settings::Current().Clear();
        // The certificate handler of portal requests trusts what the client trusts.
        engine::Settings::Current().Set(engine::setting::kCaBundle, server.caFile().string());
    }
    ~LaunchTest() override {
        world.reset();
        engine::Settings::Current().Clear();
    }

    // Ends the running launch, if any, and starts the next over the same data.
    engine::Scene& Launch(std::function<void(engine::Scene&)> builder, int screenWidth = 1080,
                          int screenHeight = 1920) {
        world.reset();
        world = std::make_unique<TestWorld>(TestWorld::Options{.caFile = server.caFile(),
                                                               .screenWidth = screenWidth,
                                                               .screenHeight = screenHeight,
                                                               .dataDirectory = dataRoot.path() / "data"});
        world->engine().RegisterScene(1, "Images", std::move(builder));
        return *world->engine().LoadSceneNow(1);
    }

    std::string Url(const std::string& path) const { return server.baseUrl() + path; }
    std::filesystem::path DataDir() const { return dataRoot.path() / "data"; }
    engine::LogCapture& log() { return world->log(); }

    bool TickUntil(const std::function<bool()>& condition) { return world->TickUntil(condition); }
    // Frames until no transfer or background job is outstanding, then two more for the
    // routines to finish.
    void Settle() {
        ASSERT_TRUE(world->TickUntil([&] { return world->Quiet(); }));
        world->Tick();
        world->Tick();
    }

    content::ContentServer server;
    TempDir dataRoot;
    std::unique_ptr<TestWorld> world;
};

}  // namespace kestro::test
