/*
 * Does its work in one coroutine started with the scene: prepare the cache folders, empty them,
 * load the bundle and place its model. www is set only once loading begins, and update() feeds the
 * progress bar from it until run() clears it.
 */
#include "ar/downloadAR.h"

#include <filesystem>

#include <spdlog/spdlog.h>

#include "ar/content_address.h"
#include "platform/loop/app_context.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"

namespace shop {

namespace fs = std::filesystem;
namespace pb = platform::bundles;

void downloadAR::bind(platform::Binder& b) {
    b.value("url", url);
    b.value("assetname", assetname);
    b.field("progressbar", progressbar, platform::Binder::Optional);
    b.field("destroyables", destroyables, platform::Binder::Optional);
}

void downloadAR::start() { startTask("downloadAR", run()); }

void downloadAR::update() {
    if (!www) return;
    progress = www->progress();
    // The slider gets the request's value unscaled, not as a percentage.
    if (progressbar) progressbar->setValue(progress);
}

platform::Task downloadAR::run() {
    auto& loader = pb::bundleLoader(app());
    // The folder names are relative: they live in the data folder, next to the app's files.
    fs::path base = app().settings().get("dataDir");
    // Without a data folder, the parent of the first cache folder serves instead.
    if (base.empty()) base = loader.cache().folders().front().parent_path();
    for (const char* name : {"Cache1", "Cache2", "Cache3"}) {
        std::error_code ec;
        // The folder must exist before it is added; a failure is logged and the next name is
        // tried.
        fs::create_directories(base / name, ec);
        if (ec || !loader.cache().addFolder(base / name)) spdlog::warn("bundle cache folder {} not added", (base / name).string());
    }
    // Comes after the folders are added so that they are emptied too.
    if (!loader.cache().clearAll()) spdlog::warn("Unable to clear cache");

    if (!downloaded) {
        auto load = loader.load(contentUrl(app().settings(), url), 0u);
        www = load.request();
        co_await load;
        if (!www->error().empty()) {
            spdlog::error("WWW download had an error:{}", www->error());
            co_return;
        }
        bundle = www->bundle();
        platform::Node* top = scene().root().child(0);
        platform::Node& root = top ? *top : scene().root();
        // The bundle's main asset goes under the scene's first top-level object, a named asset
        // under this behaviour's own node.
        if (assetname.empty())
            mBundleInstance = bundle->instantiate(bundle->mainAsset(), root);
        else
            mBundleInstance = bundle->instantiate(assetname, node());
        www.reset();
        if (loader.cache().ready()) {
            downloaded = true;
            if (destroyables && destroyables->parent()) {
                destroyables->parent()->destroyChild(*destroyables);
                // Cleared because the node it pointed to is gone.
                destroyables = nullptr;
            }
        }
    }
}

}  // namespace shop
