#pragma once
// Fetches a bundle only when its content changed: reads the content hash from the
// manifest published next to the bundle, then asks the bundle cache for the bundle under
// that hash. Both requests carry a random query so no web cache answers with an old
// file. The bundle's first asset is placed at the origin and the bundle released.
#include <memory>
#include <string>

#include "ar/progress_display.h"
#include "platform/bundles/bundle_loader.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

// "?r=" and a uniform random number below 9999999 in a single-precision number's
// shortest decimal form.
std::string randomQuery();

class AssetBundleLoader : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void update() override;

    void Download();
    platform::Task DownloadAndCache(std::string bundleURL, std::string assetName);

    std::string assetBundleURL;
    int slidechek = 0;
    float progress = 0;
    platform::Node* placed = nullptr;  // the object made last

private:
    ProgressDisplay display_;
    std::shared_ptr<platform::bundles::BundleRequest> request_;
};

}  // namespace shop
