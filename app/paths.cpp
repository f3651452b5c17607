#include "app/paths.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace shop {

namespace {

std::filesystem::path home() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    return {};
}

// $VAR/shopclient when VAR is set to an absolute path, else ~/FALLBACK/shopclient.
std::filesystem::path xdgFolder(const char* var, const char* fallback) {
    // A relative value is ignored, as the XDG base directory specification asks.
    if (const char* x = std::getenv(var); x && *x == '/') return std::filesystem::path(x) / "shopclient";
    if (auto h = home(); !h.empty()) return h / fallback / "shopclient";
    // With neither the variable nor HOME, the folder lands under the working directory, so it
    // depends on where the app was started.
    return std::filesystem::current_path() / ".shopclient";
}

}  // namespace

std::filesystem::path dataFolder(const std::string& fromFlag) {
    if (!fromFlag.empty()) return fromFlag;
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path cacheFolder(const std::string& fromFlag, const std::string& dataDirFlag) {
    if (!fromFlag.empty()) return fromFlag;
    if (!dataDirFlag.empty()) return std::filesystem::path(dataDirFlag) / "cache";
    return xdgFolder("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path configFolder(const std::string& dataDirFlag) {
    if (!dataDirFlag.empty()) return dataDirFlag;
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path picturesFolder() {
    auto h = home();
    // A folder that is the home folder itself is no pictures folder: captures would land
    // among the user's dot files.
    auto usable = [&](const std::string& value) {
        return !value.empty() && value.front() == '/' && value != h.string() && value != h.string() + "/";
    };
    std::filesystem::path configHome;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') configHome = x;
    else if (!h.empty()) configHome = h / ".config";
    // user-dirs.dirs holds lines such as XDG_PICTURES_DIR="$HOME/Pictures". As with the
    // desktop's own lookup, the file is read over the environment, and the environment
    // counts when the file does not name the folder.
    std::ifstream dirs(configHome / "user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) {
            if (h.empty()) continue;
            value = h.string() + value.substr(5);
        }
        if (usable(value)) return value;
    }
    if (const char* x = std::getenv("XDG_PICTURES_DIR"); x && usable(x)) return x;
    if (!h.empty()) return h / "Pictures";
    return std::filesystem::current_path() / "Pictures";
}

std::filesystem::path assetsFolder(const std::string& fromFlag, const char* argv0) {
    if (!fromFlag.empty()) return fromFlag;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable /proc, the path the program was called by has to do.
    if (ec && argv0) exe = std::filesystem::absolute(argv0, ec);
    if (!exe.empty()) {
        // Climbs from the executable's folder and stops before the root. For /usr/bin/shopclient
        // it looks in /usr/bin, then in /usr, where share/shopclient/assets is found if installed.
        for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            if (std::filesystem::exists(dir / "assets/scenes/index.json", ec)) return dir / "assets";
            if (std::filesystem::exists(dir / "share/shopclient/assets/scenes/index.json", ec))
                return dir / "share/shopclient/assets";
        }
    }
    return SHOP_SOURCE_ASSETS;
}

}  // namespace shop
