#pragma once
// Picture files of the app's assets (PNG, or JPEG) as pictures. Hostile or oversized files
// give null.
#include <filesystem>

#include <cairo.h>

#include "platform/pictures/picture.h"

namespace platform::render {

PicturePtr loadPng(const std::filesystem::path& path);
// The pixels of an ARGB32 image surface as a picture (the surface is left as it was).
PicturePtr pictureFromSurface(cairo_surface_t* argb32);
// Writes a picture as PNG; false (with a log line) when it cannot.
bool savePng(const Picture& picture, const std::filesystem::path& path);

}  // namespace platform::render
