#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/scene.h"

namespace kestro::test {

// An engine with no platform services and one empty scene, for the runtime's own contracts.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() : engine(engine::Services{}) {
        engine.RegisterScene(0, "Test", [this](engine::Scene& s) {
            if (build) build(s);
        });
    }

    engine::Scene& Load(std::function<void(engine::Scene&)> builder = nullptr) {
        build = std::move(builder);
        return *engine.LoadSceneNow(0);
    }

    void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine.Tick(dt);
    }

    // Declared before the engine so hooks recorded while it tears down have somewhere to go.
    std::vector<std::string> hooks;
    std::function<void(engine::Scene&)> build;
    engine::Engine engine;
};

// Records the hooks it receives as "name:Hook".
class HookRecorder : public engine::Component {
public:
    explicit HookRecorder(std::vector<std::string>* log) : log_(log) {}
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* hook) { log_->push_back(gameObject().name + ":" + hook); }
    std::vector<std::string>* log_;
};

}  // namespace kestro::test
