/*
 * Puts either a picture or a video on the dome, as the configuration's isSkydomeVideo decides. A
 * picture is set on the material when its download is announced. A video is prepared when the
 * configuration is ready, gets a render target once its size is known and starts on
 * PlaySkydomeVideo.
 */
#include "kestro/portal/skydome.h"

#include "kestro/images/portal_image_downloader.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/log.h"
#include "kestro/portal/document/config.h"

namespace kestro::Portal {

void Skydome::Awake() {
    if (!Instance) Instance = this;
}

void Skydome::Start() {
    video_ = FindComponent<platform::VideoPlayer>();
    // These subscriptions come before the check for a video player, so a dome without one can
    // still show a picture.
    if (ImageDownloader::Instance)
        ImageDownloader::Instance->ImageDownloadingDone.Add(
            *this, [this](const std::string& url) { OnImageDownloadingDone(url); });
    if (Config::Instance) Config::Instance->ConfigReady.Add(*this, [this] { OnConfigReady(); });
    if (!video_) {
        engine::LogError("The dome has no video player; a dome video cannot play");
        return;
    }
    PlaySkydomeVideo.Add(*this, [this] { video_->Play(); });
    // The picture goes to a target of the video's own size, which the dome's shader samples.
    video_->becameReady.Add([](platform::VideoPlayer& player) {
        if (!player.drawTarget && player.width() > 0 && player.height() > 0)
            player.drawTarget = std::make_shared<engine::RenderTexture>(player.width(), player.height(), 0);
    });
}

void Skydome::OnConfigReady() {
    const Portal::portal& config = *Config::Instance->ConfigModel->portal;
    if (!config.isSkydomeVideo || !video_) return;
    video_->url = config.skydomeVideo.value_or("");
    video_->namedByPublicDocument = Config::NamesFromPublicAddress();
    video_->Prepare();
}

void Skydome::OnImageDownloadingDone(const std::string& url) {
    if (!Config::Instance || !Config::Instance->ConfigModel) return;
    const Portal::portal& config = *Config::Instance->ConfigModel->portal;
    // A download of some other address is passed over, and in video mode even a matching picture
    // is left alone, so it cannot replace the video on the material.
    if (url != config.skydomeImage.value_or("") || config.isSkydomeVideo) return;
    const auto found = ImageDownloader::SeverAssets.find(url);
    if (found == ImageDownloader::SeverAssets.end() || !found->second) return;
    found->second->wrapMode = engine::WrapMode::Clamp;
    if (skydomeMat) skydomeMat->SetTexture("_MainTex", found->second);
}

}  // namespace kestro::Portal
