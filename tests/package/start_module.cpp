// Starts the module through its installed front door on the desktop platform over a fresh data
// directory, asks for the portal as a host app would, and ticks frames until the first scene
// hands over to it. Exit status 0 only then.
#include <cstdio>
#include <filesystem>
#include <string>

#include <kestro/module.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: start_module DATA_DIR\n");
        return 2;
    }
    const std::filesystem::path data = argv[1];
    std::string error;
    auto store = kestro::engine::DesktopPlatform::OpenStore(data, &error);
    if (!store) {
        std::fprintf(stderr, "cannot open the store: %s\n", error.c_str());
        return 1;
    }
    constexpr int kPortalLaunch = 1;  // the launch number that opens the portal
    store->SetInt(kestro::LaunchKeys::kSceneId, kPortalLaunch);

    kestro::engine::DesktopPlatformOptions options;
    options.dataDirectory = data;
    options.everyJavaClassExists = true;
    kestro::engine::DesktopPlatform platform(options, std::move(store));
    kestro::shell::Module module(platform.services());
    module.Start();
    std::printf("kestro %s: started at the %s scene\n", kestro::kVersion, kestro::shell::SceneName(module.scene()));

    constexpr double kFrame = 1.0 / 30;
    constexpr int kFrames = 30 * 10;
    for (int frame = 1; frame <= kFrames; ++frame) {
        module.Frame(kFrame);
        if (module.scene() != kestro::shell::kFirstScene) {
            const int scene = module.scene();
            std::printf("frame %d: the first scene dispatched to the %s scene\n", frame, kestro::shell::SceneName(scene));
            module.Stop();
            return scene == kestro::shell::kPortalScene && module.scene() == -1 ? 0 : 1;
        }
    }
    std::fprintf(stderr, "the first scene did not dispatch in %d frames\n", kFrames);
    return 1;
}
