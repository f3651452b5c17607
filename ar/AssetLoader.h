#pragma once
// The product page's AR loader: fetches the bundle named by "arcoreurl" under version 1
// from the bundle cache or the network, shows the download's progress, opens the first
// scene the bundle carries and records the bundle in the app-wide registry.
#include <memory>
#include <string>

#include "ar/bundle_registry.h"
#include "ar/progress_display.h"
#include "core/api/ar.h"
#include "platform/bundles/bundle_loader.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace platform {
class AppContext;
}

namespace shop {

class AssetLoader : public platform::Behaviour, public ArAssetsApi {
public:
    void bind(platform::Binder& b) override;
    void update() override;

    void DownloadAssetvr();
    void DownloadAsset();
    void set() { slidd = true; }
    void CleanCache() override;
    // Needs no instance: releases the bundle registered under "arcoreurl" + version; the
    // address passed is not looked at.
    static void Unload(platform::AppContext& app, const std::string& url, int version, bool allObjects);
    void UnloadBundle(const std::string& url, int version, bool allObjects) override { Unload(app(), url, version, allObjects); }
    void backto();
    void portal();
    void vr();
    // The failure notice's retry, and the customer giving up a download under way: the
    // transfer ends and the AR control shows its first face again.
    void retry();
    void cancel();

    // Seen by tests and tools.
    bool slidd = false;
    int version = 1;
    float progress = 0;
    std::string url;
    std::shared_ptr<platform::bundles::BundleRequest> www;
    std::shared_ptr<platform::bundles::Bundle> bundle;
    platform::Node* progressPanel = nullptr;  // the panel that holds the display
    platform::Node* arIcon = nullptr;         // the AR control's icon, hidden while it loads

private:
    platform::Task download();
    void failed(const std::string& why);
    ProgressDisplay display_;
};

}  // namespace shop
