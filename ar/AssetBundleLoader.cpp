/*
 * Loads a model bundle by its content hash and places the model in the scene. Download starts
 * DownloadAndCache as a task, which waits for the cache, fetches the manifest, reads the hash and
 * then loads the bundle under it. While that load runs, request_ points to it, and update copies
 * its progress to the display when slidechek is set.
 */
#include "ar/AssetBundleLoader.h"

#include <charconv>
#include <random>

#include <spdlog/spdlog.h>

#include "ar/content_address.h"
#include "platform/bundle_format/manifest.h"
#include "platform/loop/app_context.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace shop {

namespace pb = platform::bundles;

std::string randomQuery() {
    // One generator per thread, seeded once, so callers on different threads share no state and
    // need no lock.
    static thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    // A draw of 0.5 becomes 4999999.5 and gives "?r=4999999.5".
    const float value = uniform(gen) * 9999999.0f;
    char buf[48];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return "?r=" + std::string(buf, res.ptr);
}

void AssetBundleLoader::bind(platform::Binder& b) {
    display_.bind(b);
    b.value("assetBundleURL", assetBundleURL);
    b.value("slidechek", slidechek);
    b.action("Download", [this] { Download(); });
}

void AssetBundleLoader::Download() {
    startTask("DownloadAndCache", DownloadAndCache(contentUrl(app().settings(), assetBundleURL), ""));
}

void AssetBundleLoader::update() {
    if (!slidechek || !request_) return;
    // The request reports a fraction, the display takes percent: 0.25 becomes 25.
    progress = request_->progress() * 100;
    display_.update(progress);
}

platform::Task AssetBundleLoader::DownloadAndCache(std::string bundleURL, std::string assetName) {
    auto& loader = pb::bundleLoader(app());
    while (!loader.cache().ready()) co_await platform::nextFrame();

    platform::HttpRequest get;
    get.url = bundleURL + ".manifest" + randomQuery();
    get.maxBytes = 1u << 20;
    spdlog::info("Loading manifest:{}.manifest", bundleURL);
    auto manifest = co_await platform::fetch(std::move(get));
    // Only a network failure counts here: an error status whose body carries the
    // manifest marker is read like a good answer.
    if (!manifest.completed) {
        spdlog::error("www error: {}", manifest.error);
        co_return;
    }
    if (manifest.body.find("ManifestFileVersion") == std::string::npos) {
        spdlog::error("Manifest doesn't contain string 'ManifestFileVersion': {}.manifest", bundleURL);
        co_return;
    }
    auto read = pb::readManifestHash(manifest.body);
    if (read.outcome != pb::ManifestHash::Outcome::Found) co_return;  // fewer than six lines, or no colon
    if (!read.hash.valid()) {
        spdlog::error("Invalid hash:{}", read.hash.hex());
        co_return;
    }
    // This check only picks the log line; the load below runs either way. The key uses the address
    // without the random query, which differs on each call.
    if (loader.cache().isCached(pb::CacheKey::ofHash(bundleURL, read.hash)))
        spdlog::info("Bundle with this hash is already cached!");
    else
        spdlog::info("No cached version founded for this hash..");

    auto load = loader.load(bundleURL + randomQuery(), read.hash);
    // The local copy keeps this task on its own request, since request_ may point to a later one
    // when the task resumes.
    auto request = load.request();
    request_ = request;
    co_await load;
    // A quick download can end between two frames; show where it ended before letting go.
    if (slidechek && request->error().empty()) {
        progress = 100;
        display_.update(progress);
    }
    if (!request->error().empty()) {
        spdlog::error("www error: {}", request->error());
        // Cleared only while it is still this task's request, so a later download keeps its
        // progress display.
        if (request_ == request) request_.reset();
        co_return;
    }
    auto bundle = request->bundle();
    const auto& names = bundle->assetNames();
    // Download passes an empty name, which selects the first asset in the bundle.
    std::string name = assetName.empty() ? (names.empty() ? std::string() : names.front()) : assetName;
    if (auto asset = bundle->loadAsset(name); asset && asset->kind == pb::AssetKind::Model) {
        // The model goes under the root's first child, or under the root itself when it has none.
        platform::Node* top = scene().root().child(0);
        placed = bundle->instantiate(name, top ? *top : scene().root());  // at the origin, unturned
    }
    if (request_ == request) request_.reset();
    // Comes last, because loadAsset and instantiate above still need the bundle.
    bundle->unload(false);
}

}  // namespace shop
