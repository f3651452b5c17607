#include "ar/AssetLoader.h"

#include "core/stand_in.h"

namespace shop {

void AssetLoader::bind(platform::Binder& b) {
    b.action("CleanCache", [this] { CleanCache(); });
    b.action("DownloadAssetvr", [this] { DownloadAssetvr(); });
}

void AssetLoader::CleanCache() { notBuiltYet("AssetLoader", "CleanCache"); }

void AssetLoader::DownloadAssetvr() { notBuiltYet("AssetLoader", "DownloadAssetvr"); }

}  // namespace shop
