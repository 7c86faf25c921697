#pragma once

#include <memory>
#include <string>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/material.h"
#include "kestro/platform/engine/object.h"
#include "kestro/platform/media/video_player.h"

namespace kestro::Portal {

// The 360-degree dome: shows the configured picture on its material, or prepares the configured
// video when the configuration arrives and plays it on PlaySkydomeVideo.
class Skydome : public engine::Component {
public:
    static inline engine::Ref<Skydome> Instance;
    std::shared_ptr<engine::Material> skydomeMat;
    engine::Event<> PlaySkydomeVideo;

    void Awake() override;
    void Start() override;
    void OnImageDownloadingDone(const std::string& url);

private:
    void OnConfigReady();

    platform::VideoPlayer* video_ = nullptr;
};

}  // namespace kestro::Portal
