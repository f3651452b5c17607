#pragma once
// PNG files of the app's assets as pictures. Hostile or oversized files give null.
#include <filesystem>

#include "platform/scene/picture.h"

namespace platform::render {

inline constexpr int kMaxPictureSide = 8192;

PicturePtr loadPng(const std::filesystem::path& path);
// Writes a picture as PNG; false (with a log line) when it cannot.
bool savePng(const Picture& picture, const std::filesystem::path& path);

}  // namespace platform::render
