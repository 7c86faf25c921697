#pragma once

// The module's front door for an embedding program: the module made over a platform (whose
// key-value store holds the launch keys the host writes), started at its first scene, run a
// frame at a time, asked which scene is running, and stopped. No standard library header is
// pulled in, so an embedder's every file that includes this stays quick to compile.
#include "kestro/export.h"
#include "kestro/launch_keys.h"
#include "kestro/platform.h"
#include "kestro/scenes.h"
#include "kestro/version.h"

namespace kestro {

// Everything runs on the thread that made the module: call every member from it.
class KESTRO_EXPORT Module {
public:
    // The platform must outlive the module.
    explicit Module(Platform& platform);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Written into the platform's store at once; the scenes read them as they start. A null
    // key or value is ignored.
    void SetLaunchKey(const char* key, const char* value);
    void SetLaunchKey(const char* key, int value);

    // Loads the first scene now.
    void Start();
    // Runs one frame of dt seconds; nothing after Stop.
    void Frame(double dt);
    // Ends the module; later frames do nothing. Safe to call more than once.
    void Stop();
    bool running() const;
    // Build index of the active scene; -1 before the start or after the stop.
    int scene() const;

    // "First", "Portal", "Hunt"; "Unknown" for any other index.
    static const char* SceneName(int buildIndex);

private:
    struct Running;
    Running* running_;  // owned
};

}  // namespace kestro
