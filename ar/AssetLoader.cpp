/*
 * Downloads the bundle whose address is in the "arcoreurl" preference, opens its first scene and
 * records it in the app-wide AssetLoaderRegistry. DownloadAsset starts the task; DownloadAssetvr
 * does the same with the progress display switched on through slidd. While www holds a request,
 * update feeds that display. backto, portal and vr later unload the registry entry, found through
 * a key built from the preference and a version.
 */
#include "ar/AssetLoader.h"

#include <spdlog/spdlog.h>

#include "core/nodes.h"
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
    b.action("retry", [this] { retry(); });
    b.action("cancel", [this] { cancel(); });
    b.field("progressPanel", progressPanel, platform::Binder::Optional);
    b.field("arIcon", arIcon, platform::Binder::Optional);
}

void AssetLoader::DownloadAssetvr() {
    slidd = true;
    DownloadAsset();
}

// Two presses run two downloads side by side, as on the phone: the display follows the
// later one and the registry keeps whichever registers first.
void AssetLoader::DownloadAsset() { startTask("DownloadAsset", download()); }

platform::Task AssetLoader::download() {
    url = prefs().getString("arcoreurl");
    // Copied because CleanCache can change the member while this task waits; the load, the
    // registry key and the cache drop must all use one number.
    const int v = version;
    const std::string key = BundleRegistry::keyOf(url, v);
    auto& loader = pb::bundleLoader(app());
    auto load = loader.load(url, static_cast<std::uint32_t>(v));
    auto request = load.request();
    www = request;
    co_await load;
    if (!request->error().empty()) {
        // If a later press has put its own request in www, this task ends without touching the
        // display.
        if (www == request) failed(request->error());
        co_return;
    }
    bundle = request->bundle();
    // A bundle whose index lists no scene has nothing to show: it is let go, not kept.
    if (!bundle || bundle->scenePaths().empty()) {
        if (bundle) bundle->unload(true);
        bundle.reset();
        // Not kept in the cache either, so a retry asks the host again.
        loader.cache().drop(pb::CacheKey::ofVersion(url, static_cast<std::uint32_t>(v)));
        if (www == request) failed("it holds no scene");
        co_return;
    }
    if (loader.cache().ready()) {
        const std::string first = bundle->scenePaths().front();
        spdlog::info("{}", first);
        // The task gives up control here for half a second, so cancel can still stop it before the
        // scene opens.
        co_await platform::seconds(0.5);
        app().scenes().open(first);
    }
    app().state().get<AssetLoaderRegistry>().add(key, AssetBundleRef{request->bundle(), v, url});
    // A later download's request stays in place, so its progress goes on being shown.
    if (www == request) www.reset();
}

void AssetLoader::failed(const std::string& why) {
    spdlog::warn("AR bundle {} not loaded: {}", pb::withoutQuery(url), why);
    // With no request, update returns early and cannot write progress over the failure shown
    // below.
    www.reset();
    if (slidd) display_.failed();
}

void AssetLoader::retry() {
    display_.reset();
    // Goes through the vr variant so that slidd is set and the new attempt shows its progress.
    DownloadAssetvr();
}

void AssetLoader::cancel() {
    // The name must match the one DownloadAsset gives to startTask.
    stopTask("DownloadAsset");  // ends the transfer with the task
    www.reset();
    // Keeps update and failed away from the display until DownloadAssetvr sets it again.
    slidd = false;
    display_.reset();
    hide(progressPanel);
    show(arIcon);
}

void AssetLoader::update() {
    if (!slidd || !www) return;
    progress = www->progress() * 100;
    display_.update(progress);
}

void AssetLoader::CleanCache() {
    // The next download asks for version 1; one already waiting keeps the number it copied.
    version = 1;
    pb::bundleLoader(app()).cache().clear(1);
}

void AssetLoader::Unload(platform::AppContext& app, const std::string& /*url*/, int version, bool allObjects) {
    // The key must be built as download builds it, from the preference and the version, or the
    // entry is not found.
    const std::string key = BundleRegistry::keyOf(app.prefs().getString("arcoreurl"), version);
    app.state().get<AssetLoaderRegistry>().unload(key, allObjects);
}

// This and the next two pass version 1, so they look for the entry registered under that version.
void AssetLoader::backto() { Unload(app(), prefs().getString("arcoreurl"), 1, true); }
void AssetLoader::portal() { Unload(app(), prefs().getString("arcoreurl"), 1, true); }
void AssetLoader::vr() { Unload(app(), prefs().getString("arcoreurl"), 1, true); }

}  // namespace shop
