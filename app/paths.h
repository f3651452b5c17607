#pragma once
#include <filesystem>
#include <string>

namespace shop {

// The data folder: --data-dir, else $XDG_DATA_HOME/shopclient, else ~/.local/share/shopclient.
std::filesystem::path dataFolder(const std::string& fromFlag);
// Downloaded bundles and pictures: --cache-dir, else <data dir>/cache when --data-dir points
// a run elsewhere, else $XDG_CACHE_HOME/shopclient, else ~/.cache/shopclient.
std::filesystem::path cacheFolder(const std::string& fromFlag, const std::string& dataDirFlag);
// The settings file's folder: the data folder given by --data-dir, else
// $XDG_CONFIG_HOME/shopclient, else ~/.config/shopclient.
std::filesystem::path configFolder(const std::string& dataDirFlag);
// The user's pictures folder: XDG_PICTURES_DIR from user-dirs.dirs, else from the
// environment, else ~/Pictures.
std::filesystem::path picturesFolder();
// The assets folder: --assets, else the one next to the executable or under its installed
// prefix (share/shopclient/assets), else the source tree's.
std::filesystem::path assetsFolder(const std::string& fromFlag, const char* argv0);

}  // namespace shop
