/*
 * Fills an empty webHost setting from serverUrl's scheme, host and port, and changes nothing when
 * serverUrl yields no root.
 */
#include "app/web_host.h"

#include <algorithm>

#include "platform/util/settings.h"

namespace shop {

std::string serverRootOf(std::string_view serverUrl) {
    const auto scheme = serverUrl.find("://");
    if (scheme == std::string_view::npos || scheme == 0) return {};
    const auto hostStart = scheme + 3;
    const auto hostEnd = std::min(serverUrl.find_first_of("/?#", hostStart), serverUrl.size());
    if (hostEnd == hostStart) return {};
    return std::string(serverUrl.substr(0, hostEnd)) + "/";
}

void defaultWebHostToServerRoot(platform::Settings& settings) {
    if (!settings.get("webHost").empty()) return;
    if (auto root = serverRootOf(settings.get("serverUrl")); !root.empty()) settings.set("webHost", root);
}

}  // namespace shop
