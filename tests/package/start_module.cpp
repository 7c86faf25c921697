// Starts the module through its installed front door on the desktop platform over a fresh data
// directory, asks for the portal as a host app would, and ticks frames until the first scene
// hands over to it. Exit status 0 only then.
#include <cstdio>

#include <kestro/desktop_platform.h>
#include <kestro/module.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: start_module DATA_DIR\n");
        return 2;
    }
    kestro::DesktopOptions options;
    options.dataDirectory = argv[1];
    options.everyJavaClassExists = true;
    kestro::DesktopPlatform platform(options);
    if (!platform.ready()) {
        std::fprintf(stderr, "cannot open the platform: %s\n", platform.error());
        return 1;
    }
    kestro::Module module(platform);
    constexpr int kPortalLaunch = 1;  // the launch number that opens the portal
    module.SetLaunchKey(kestro::LaunchKeys::kSceneId, kPortalLaunch);
    module.Start();
    std::printf("kestro %s: started at the %s scene\n", kestro::kVersion, kestro::Module::SceneName(module.scene()));

    constexpr double kFrame = 1.0 / 30;
    constexpr int kFrames = 30 * 10;
    for (int frame = 1; frame <= kFrames; ++frame) {
        module.Frame(kFrame);
        if (module.scene() != kestro::kFirstScene) {
            const int scene = module.scene();
            std::printf("frame %d: the first scene dispatched to the %s scene\n", frame,
                        kestro::Module::SceneName(scene));
            module.Stop();
            return scene == kestro::kPortalScene && module.scene() == -1 ? 0 : 1;
        }
    }
    std::fprintf(stderr, "the first scene did not dispatch in %d frames\n", kFrames);
    return 1;
}
