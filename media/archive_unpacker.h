#pragma once
// The app's zip reader, as the landmark's unpacker needs it. The app installs one in its
// state; without one nothing is unpacked (and the log says so).
#include <filesystem>
#include <functional>
#include <string>

namespace shop {

struct ArchiveUnpacker {
    // Unpacks `zip` into `folder`, refusing entries that would land outside it; returns
    // "" on success, else what went wrong.
    std::function<std::string(const std::filesystem::path& zip, const std::filesystem::path& folder)> unpack;
};

}  // namespace shop
