#pragma once

#include <filesystem>

#include "content_server/content_server.h"
#include "kestro/images/portal_image_downloader.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/portal/document/config.h"
#include "support/test_world.h"

namespace kestro::bench {

// A launch of the portal texture cache alone: the configuration holder, the cache and a
// component to run its routines on, against the fixture server, over a data directory.
class PortalCacheWorld {
public:
    class Host : public engine::Component {};

    PortalCacheWorld(kestro::content::ContentServer& server, const std::filesystem::path& data)
        : world(kestro::test::TestWorld::Options{.caFile = server.caFile(), .dataDirectory = data}) {
        world.engine().RegisterScene(1, "Bench", [&](engine::Scene& s) {
            s.CreateGameObject("Config").AttachComponent<Portal::Config>();
            downloader = &s.CreateGameObject("ImageDownloader").AttachComponent<Portal::ImageDownloader>();
            host = &s.CreateGameObject("Host").AttachComponent<Host>();
        });
        world.engine().LoadSceneNow(1);
        world.Tick();
    }

    // Announces a configuration with the image store on, as the portal start-up does.
    void AnnounceConfiguration() {
        Portal::ConfigModel model;
        model.global = Portal::Global{.errorMessage = {}, .crc = "bench", .useCache = true};
        Portal::Config::Instance->ConfigModel = model;
        Portal::Config::Instance->ConfigReady.Invoke();
    }

    void Get(const std::string& url) { host->StartRoutine(downloader->GetTexture2DFromURL(url, false)); }

    kestro::test::TestWorld world;
    Portal::ImageDownloader* downloader = nullptr;
    Host* host = nullptr;
};

}  // namespace kestro::bench
