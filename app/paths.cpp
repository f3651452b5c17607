#include "app/paths.h"

#include <cstdlib>
#include <system_error>

namespace shop {

std::filesystem::path dataFolder(const std::string& fromFlag) {
    if (!fromFlag.empty()) return fromFlag;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "shopclient";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/shopclient";
    return std::filesystem::current_path() / ".shopclient";
}

std::filesystem::path assetsFolder(const std::string& fromFlag, const char* argv0) {
    if (!fromFlag.empty()) return fromFlag;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec && argv0) exe = std::filesystem::absolute(argv0, ec);
    if (!exe.empty()) {
        for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            if (std::filesystem::exists(dir / "assets/scenes/index.json", ec)) return dir / "assets";
            if (std::filesystem::exists(dir / "share/shopclient/assets/scenes/index.json", ec))
                return dir / "share/shopclient/assets";
        }
    }
    return SHOP_SOURCE_ASSETS;
}

}  // namespace shop
