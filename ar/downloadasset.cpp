/*
 * Runs the screen's buttons as tasks: one asks the server for the products marked has_ar and
 * builds an item for each, the others load a bundle and open the first scene it lists. The two
 * bundle buttons share openBundle and differ in the address and in whether the bundle is kept in a
 * member. Unloading by address goes through the registries instead, one for this screen and one
 * for AssetLoader.
 */
#include "ar/downloadasset.h"

#include <spdlog/spdlog.h>

#include "ar/AssetLoader.h"
#include "ar/bundle_registry.h"
#include "ar/content_address.h"
#include "core/picture_batch.h"
#include "core/picture_download.h"
#include "core/product_card.h"
#include "core/server_request.h"
#include "platform/bundles/bundle_loader.h"
#include "platform/loop/app_context.h"
#include "platform/net/records/envelopes.h"
#include "platform/scene/scene.h"

namespace shop {

namespace pb = platform::bundles;

void downloadasset::bind(platform::Binder& b) {
    b.field("ruru", ruru, platform::Binder::Optional);
    b.field("shopcontianer", shopcontianer);
    b.value("shopitemprefab", shopitemprefab, platform::Binder::Required);
    b.action("startproduct", [this] { startproduct(); });
    b.action("loadarcore", [this] { loadarcore(); });
    b.action("loadvuforia", [this] { loadvuforia(); });
    b.action("backtovu", [this] { backtovu(); });
    b.action("backtoar", [this] { backtoar(); });
    b.action("CleanCache", [this] { CleanCache(); });
}

// The setting is read on each call, so a changed address counts from the next load or unload.
std::string downloadasset::urlvuforia() const { return contentUrl(app().settings(), app().settings().get("urlvuforia")); }
std::string downloadasset::urlarcore() const { return contentUrl(app().settings(), app().settings().get("urlarcore")); }

void downloadasset::startproduct() { startTask("startproduct", listProducts()); }

// An unreachable server or a reply that cannot be parsed ends the task before any item is made.
platform::Task downloadasset::listProducts() {
    FormFields fields{{"type", "0"}, {"limit", ""}, {"offset", ""}, {"has_ar", "1"}};
    auto reply = co_await ServerRequest(*this, "/products", fields);
    if (!reply.reachable) co_return;
    auto list = platform::PhotoData::CreateFromJSON(reply.body);
    if (!list) co_return;
    // Every product's picture is on its way at once, decoded to cover either list picture
    // shape; the items are still made in reply order, each once its own picture is in.
    PictureBatch pictures(*this, "startproduct.picture");
    for (const auto& record : list->data) pictures.add(record.img_gallery, shownSize(card::kAnyListPicture));
    for (std::size_t k = 0; k < list->data.size(); ++k) {
        const auto& record = list->data[k];
        platform::PicturePtr fresh = co_await pictures.take(k);
        // webTexture keeps the last picture that did arrive; a failed one does not clear it.
        if (fresh) webTexture = fresh;
        platform::Node* item = scene().instantiate(shopitemprefab, *shopcontianer);
        if (!item) co_return;
        // A picture that did not arrive leaves the item's placeholder, not another product's picture.
        card::putPicture(item->child(0), fresh);
        card::setText(item->child(1), record.name);
        card::onTap(item->child(2), [this] { loadvuforia(); });
    }
}

void downloadasset::loadarcore() { startTask("loadarcore", openBundle(urlarcore(), true)); }
void downloadasset::loadvuforia() { startTask("loadvuforia", openBundle(urlvuforia(), false)); }

platform::Task downloadasset::openBundle(std::string url, bool arcore) {
    auto load = pb::bundleLoader(app()).load(url, 1u);
    // The request is taken before the wait because the error and the bundle are read from it
    // afterwards.
    auto request = load.request();
    co_await load;
    if (!request->error().empty()) {
        spdlog::warn("bundle {} not loaded: {}", pb::withoutQuery(url), request->error());
        co_return;
    }
    auto opened = request->bundle();
    // A bundle is only as good as its index: one that lists no scene opens nothing.
    if (!opened || opened->scenePaths().empty()) {
        spdlog::warn("bundle {} holds no scene", pb::withoutQuery(url));
        // No scene will use this bundle, so it is unloaded here together with its objects.
        if (opened) opened->unload(true);
        co_return;
    }
    if (arcore) bundle = opened;
    app().scenes().open(opened->scenePaths().front());
    // The unload follows the open by a frame because the new scene's BundleModel objects look up
    // their bundle as they wake. It passes false so that objects already made from the bundle are
    // not asked to go with it.
    co_await platform::nextFrame();
    opened->unload(false);
}

void downloadasset::Unload(platform::AppContext& app, const std::string& url, int version, bool allObjects) {
    // Address "a.bundle" with version 1 gives the key "a.bundle1". When nothing is registered
    // under the key, the call changes nothing.
    app.state().get<DownloadAssetRegistry>().unload(BundleRegistry::keyOf(url, version), allObjects);
}

// The same key can stand in both registries, and unloading it in one leaves the other's entry, so
// both are called.
void downloadasset::backtovu() {
    Unload(app(), urlarcore(), 1, true);
    AssetLoader::Unload(app(), urlarcore(), 1, true);
}

void downloadasset::backtoar() {
    app().scenes().open("main");
    Unload(app(), urlvuforia(), 1, true);
}

void downloadasset::CleanCache() {
    versionvu = 1;
    pb::bundleLoader(app()).cache().clear(1);
}

}  // namespace shop
