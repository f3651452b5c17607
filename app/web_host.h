#pragma once
#include <string>
#include <string_view>

namespace platform {
class Settings;
}

namespace shop {

// The root of a shop's API address ("https://shop.example:8443/api/" gives
// "https://shop.example:8443/"); empty when the address has no scheme and host.
std::string serverRootOf(std::string_view serverUrl);

// The fixed poster and grid pictures live on the shop's own host unless a web host
// was given.
void defaultWebHostToServerRoot(platform::Settings& settings);

}  // namespace shop
