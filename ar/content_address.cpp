/*
 * Joins a relative address to the web host with exactly one slash between them: host "H/" and
 * "/AR/a.bundle" give "H/AR/a.bundle".
 */
#include "ar/content_address.h"

namespace shop {

std::string contentUrl(const platform::Settings& settings, const std::string& address) {
    if (address.empty() || address.find("://") != std::string::npos) return address;
    std::string host = settings.get("webHost");
    if (host.empty()) return address;
    std::string rel = address;
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
    if (host.back() != '/') host += '/';
    return host + rel;
}

}  // namespace shop
