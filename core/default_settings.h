#pragma once
#include <map>
#include <string>

namespace shop {

// Built-in settings: they run the app against the embedded demo shop on loopback.
std::map<std::string, std::string> defaultSettings();

}  // namespace shop
