#pragma once
// The loaded-bundle registry that outlives scene changes: key -> the bundle, its version
// and its address. The key is the address followed by the version in decimal. An entry
// leaves only through unload(); clearing the bundle cache on disk never touches it.
#include <map>
#include <memory>
#include <string>

#include "platform/bundles/bundle.h"

namespace shop {

struct AssetBundleRef {
    std::shared_ptr<platform::bundles::Bundle> assetBundle;
    int version = 0;
    std::string url;
};

struct BundleRegistry {
    std::map<std::string, AssetBundleRef> dictAssetBundleRefs;

    static std::string keyOf(const std::string& url, int version) { return url + std::to_string(version); }
    // The first entry under a key stays; a later one is dropped. True when added.
    bool add(const std::string& key, AssetBundleRef ref) { return dictAssetBundleRefs.emplace(key, std::move(ref)).second; }
    // Unloads and forgets the entry under the key; nothing when there is none.
    bool unload(const std::string& key, bool allObjects) {
        auto it = dictAssetBundleRefs.find(key);
        if (it == dictAssetBundleRefs.end()) return false;
        if (it->second.assetBundle) it->second.assetBundle->unload(allObjects);
        it->second.assetBundle.reset();
        dictAssetBundleRefs.erase(it);
        return true;
    }
};

// One registry for the product page's loader and one for the development screen.
struct AssetLoaderRegistry : BundleRegistry {};
struct DownloadAssetRegistry : BundleRegistry {};

}  // namespace shop
