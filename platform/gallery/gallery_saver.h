#pragma once
// Stores pictures in an album of the user's picture gallery. On the desktop the gallery
// is the user's pictures folder (the app's "picturesDir") and an album a folder inside it.
#include <filesystem>
#include <string>

#include "platform/gfx/frame_grab.h"

namespace platform::gallery {

enum class Permission { Denied, Granted, ShouldAsk };
const char* permissionName(Permission p);

class GallerySaver {
public:
    // `root`: the gallery folder.
    explicit GallerySaver(std::filesystem::path root);

    // Saves `picture` as `fileName` in the album, encoded by the name's extension (".png").
    // A "{0}" in the name becomes the smallest number from 1 up whose file does not exist
    // yet. Returns the permission result; with Denied nothing is stored.
    Permission savePicture(const gfx::RgbImage& picture, const std::string& album, const std::string& fileName);
    // The file the last save wrote (empty when it wrote none).
    const std::filesystem::path& lastFile() const { return lastFile_; }

    // Refuses storage, as a customer who said no (for tests and the setting).
    void setPermission(Permission p) { permission_ = p; }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    Permission permission_ = Permission::Granted;
    std::filesystem::path lastFile_;
};

// Writes 8-bit RGB as PNG; false with a log line on failure.
bool writeRgbPng(const gfx::RgbImage& picture, const std::filesystem::path& file);

}  // namespace platform::gallery
