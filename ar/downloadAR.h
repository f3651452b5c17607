#pragma once
// Puts a bundle's model into the scene it sits in: it adds the folders "Cache1" to
// "Cache3" (under the data folder) as further bundle caches, empties every bundle cache,
// then loads the bundle at `url` and makes its model (or the asset `assetname`).
#include <memory>
#include <string>

#include "platform/bundles/bundle_loader.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class downloadAR : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;

    std::string url, assetname;
    bool downloaded = false;
    float progress = 0;
    std::shared_ptr<platform::bundles::Bundle> bundle;
    platform::Node* mBundleInstance = nullptr;
    platform::Slider* progressbar = nullptr;
    platform::Node* destroyables = nullptr;
    std::shared_ptr<platform::bundles::BundleRequest> www;

private:
    platform::Task run();
};

}  // namespace shop
