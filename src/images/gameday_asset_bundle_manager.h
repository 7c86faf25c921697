#pragma once

#include <memory>
#include <string>

#include "kestro/images/asset_package.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/object.h"
#include "kestro/platform/engine/routine.h"

namespace kestro {

// Downloads the hunt's asset package and counts it as one more loaded item of the hunt
// texture cache.
class GamedayAssetBundleManager : public engine::Component {
public:
    static inline engine::Ref<GamedayAssetBundleManager> Instance;
    std::string AssetBundleUrl;
    engine::Event<> AssetbundleDownloadComplete;
    std::shared_ptr<AssetPackage> GameDayAssetBundle;

    // Unloads every loaded package (and what was taken from them) first.
    void StartAssetBundleDownload();

    void Awake() override;

private:
    engine::Routine DownloadAssetBundle();
};

}  // namespace kestro
