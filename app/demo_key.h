#pragma once
#include <filesystem>
#include <string>

namespace shop {

// The API key shared by the app and its embedded demo shop: made at random on the first
// run (five groups of 8, 7, 4, 6 and 15 lower-case letters and digits) and kept in a file
// readable by the user only. "" when the file can be neither read nor made.
std::string demoShopKey(const std::filesystem::path& keyFile);

}  // namespace shop
