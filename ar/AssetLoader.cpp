/*
 * Connects the page's buttons to one download coroutine and to the release of what it registered.
 * The coroutine publishes its request in www, which update() polls for progress, and files the
 * finished bundle under address plus version. Unload() rebuilds that key from the current
 * preference, so "arcoreurl" must still hold the value used for the download, or nothing is found
 * to release.
 */
#include "ar/AssetLoader.h"

#include <spdlog/spdlog.h>

#include "platform/loop/app_context.h"
#include "platform/store/pref_store.h"

namespace shop {

namespace pb = platform::bundles;

void AssetLoader::bind(platform::Binder& b) {
    display_.bind(b);
    b.action("DownloadAssetvr", [this] { DownloadAssetvr(); });
    b.action("DownloadAsset", [this] { DownloadAsset(); });
    b.action("set", [this] { set(); });
    b.action("CleanCache", [this] { CleanCache(); });
    b.action("backto", [this] { backto(); });
    b.action("portal", [this] { portal(); });
    b.action("vr", [this] { vr(); });
}

void AssetLoader::DownloadAssetvr() {
    // Set before the download starts so that update() shows its progress from the first frame.
    slidd = true;
    DownloadAsset();
}

// Two presses run two downloads side by side, as on the phone: the display follows the
// later one and the registry keeps whichever registers first.
void AssetLoader::DownloadAsset() { startTask("DownloadAsset", download()); }

platform::Task AssetLoader::download() {
    url = prefs().getString("arcoreurl");
    const int v = version;
    // The key is fixed before the wait, since CleanCache() can change version while the bundle
    // loads. Address "a.bundle" with version 1 gives "a.bundle1".
    const std::string key = BundleRegistry::keyOf(url, v);
    auto& loader = pb::bundleLoader(app());
    auto load = loader.load(url, static_cast<std::uint32_t>(v));
    auto request = load.request();
    www = request;
    co_await load;
    if (!request->error().empty()) {
        spdlog::warn("AR bundle {} not loaded: {}", pb::withoutQuery(url), request->error());
        if (www == request) www.reset();
        co_return;
    }
    bundle = request->bundle();
    if (loader.cache().ready() && bundle && !bundle->scenePaths().empty()) {
        // A copy, because another download may replace bundle during the half-second pause.
        const std::string first = bundle->scenePaths().front();
        spdlog::info("{}", first);
        co_await platform::seconds(0.5);
        app().scenes().open(first);
    }
    app().state().get<AssetLoaderRegistry>().add(key, AssetBundleRef{request->bundle(), v, url});
    if (www == request) www.reset();
}

void AssetLoader::update() {
    if (!slidd || !www) return;
    progress = www->progress() * 100;
    display_.update(progress);
}

void AssetLoader::CleanCache() {
    // Later downloads ask for version 1 again, the version that backto(), portal() and vr()
    // release.
    version = 1;
    pb::bundleLoader(app()).cache().clear(1);
}

void AssetLoader::Unload(platform::AppContext& app, const std::string& /*url*/, int version, bool allObjects) {
    const std::string key = BundleRegistry::keyOf(app.prefs().getString("arcoreurl"), version);
    app.state().get<AssetLoaderRegistry>().unload(key, allObjects);
}

void AssetLoader::backto() { Unload(app(), prefs().getString("arcoreurl"), 1, true); }
void AssetLoader::portal() { Unload(app(), prefs().getString("arcoreurl"), 1, true); }
void AssetLoader::vr() { Unload(app(), prefs().getString("arcoreurl"), 1, true); }

}  // namespace shop
