#pragma once
// Loading content bundles: from the bundle cache when the wanted entry is there, else
// downloaded into the cache folder, checked as outside input, stored, and loaded. A load
// is awaited by a task; its request (progress 0..1, done, error text, the bundle) can be
// watched every frame while the task waits.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/zip_reader.h"
#include "platform/bundles/bundle.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/loop/task.h"

namespace platform {
class AppContext;
}

namespace platform::bundles {

class BundleRequest {
public:
    float progress() const;
    bool isDone() const { return done_; }
    const std::string& error() const { return error_; }  // empty on success
    std::shared_ptr<Bundle> bundle() const { return bundle_; }
    bool fromCache() const { return fromCache_; }

private:
    friend class LoadBundle;
    HttpTransport* transport_ = nullptr;
    TransferId transfer_ = 0;
    bool done_ = false, fromCache_ = false;
    std::string error_;
    std::shared_ptr<Bundle> bundle_;
};

class BundleLoader;

// co_await on it: takes the bundle from the cache at once, or downloads it.
class LoadBundle {
public:
    LoadBundle(BundleLoader& loader, std::string url, CacheKey key);
    bool await_ready();
    void await_suspend(Task::Handle h);
    std::shared_ptr<BundleRequest> await_resume();
    const std::shared_ptr<BundleRequest>& request() const { return request_; }

private:
    void finish(std::string error, std::shared_ptr<Bundle> bundle);
    BundleLoader& loader_;
    std::string url_;
    CacheKey key_;
    std::filesystem::path incoming_;
    std::shared_ptr<BundleRequest> request_ = std::make_shared<BundleRequest>();
    TransferGuard guard_;
    HttpResult result_;
};

struct LoaderOptions {
    std::filesystem::path cacheFolder;
    std::size_t maxDownloadBytes = 128u << 20;
    archive::Limits limits;
};

class BundleLoader {
public:
    BundleLoader(HttpTransport& http, BundleCache cache, LoaderOptions options);

    BundleCache& cache() { return cache_; }
    // load-from-cache-or-download by version or by content hash.
    LoadBundle load(const std::string& url, std::uint32_t version) {
        return LoadBundle(*this, url, CacheKey::ofVersion(url, version));
    }
    LoadBundle load(const std::string& url, const Hash128& hash) {
        return LoadBundle(*this, url, CacheKey::ofHash(url, hash));
    }

    // The text of a scene path of a bundle still loaded, the latest loaded first.
    std::optional<std::string> sceneText(const std::string& path);
    // The latest loaded bundle carrying that scene, or null.
    std::shared_ptr<Bundle> bundleWithScene(const std::string& path);
    std::vector<std::shared_ptr<Bundle>> loadedBundles();

private:
    friend class LoadBundle;
    std::shared_ptr<Bundle> open(const std::filesystem::path& archiveFile, const std::string& url, std::string& error);
    void track(const std::shared_ptr<Bundle>& b);

    HttpTransport& http_;
    BundleCache cache_;
    LoaderOptions options_;
    std::vector<std::weak_ptr<Bundle>> loaded_;
};

// The app's one loader: made on first use from the settings "bundleCacheDir" (default:
// "bundles" in the "cacheDir" setting's folder, else in the user's cache folder) and
// "bundleMaxBytes"; it also lets the scene manager open scene paths of loaded bundles.
BundleLoader& bundleLoader(AppContext& app);

}  // namespace platform::bundles
