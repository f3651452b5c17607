#pragma once
// Files of the app's data folder, as the landmark controllers read and write them.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {
class AppContext;
}

namespace shop {

// The app's data folder (the "dataDir" setting).
std::filesystem::path dataFolder(platform::AppContext& app);
// The data folder joined with a relative path.
std::filesystem::path dataFile(platform::AppContext& app, const std::string& relative);
// The whole file as bytes; nothing when it cannot be read.
std::optional<std::string> readWhole(const std::filesystem::path& p);
// At most the first `limit` bytes; nothing when it cannot be read.
std::optional<std::string> readHead(const std::filesystem::path& p, std::size_t limit);
// Replaces the file with exactly `bytes` (no line end added); false on failure.
bool writeWhole(const std::filesystem::path& p, const std::string& bytes);

}  // namespace shop
