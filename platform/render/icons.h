#pragma once
// The app's built-in icons, drawn as white shapes on transparency so an Image's colour
// tints them. Scene files name them as "icon:NAME".
#include <string_view>

#include "platform/pictures/picture.h"

namespace platform::render {

// Null for an unknown name. `size` is the side of the square picture in pixels.
PicturePtr drawIcon(std::string_view name, int size = 192);

}  // namespace platform::render
