#include "core/web_links.h"

#include "platform/loop/app_context.h"

namespace shop {

std::string linkAddress(const platform::Behaviour& from, const std::string& setting) {
    const auto& settings = from.app().settings();
    std::string address = settings.get(setting);
    // Only an address written as a path is joined to the host; anything else (a full
    // address, or one of another scheme the browser will refuse) goes on untouched.
    if (address.empty() || address.front() != '/') return address;
    std::string host = settings.get("webHost");
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + address;
}

}  // namespace shop
