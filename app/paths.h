#pragma once
#include <filesystem>
#include <string>

namespace shop {

// The data folder: --data-dir, else $XDG_DATA_HOME/shopclient, else ~/.local/share/shopclient.
std::filesystem::path dataFolder(const std::string& fromFlag);
// The assets folder: --assets, else the one next to the executable, else the source tree's.
std::filesystem::path assetsFolder(const std::string& fromFlag, const char* argv0);

}  // namespace shop
