#pragma once
// Reading the rendered frame back, for screen captures. The front end that shows frames
// puts its reader into the app's state; without one there is nothing to read.
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::gfx {

// A picture of 8-bit RGB, no alpha, rows from the top down.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

struct FrameGrab {
    // Draws the current scene as it stands and reads the whole frame; false when it cannot.
    std::function<bool(RgbImage&)> read;
};

}  // namespace platform::gfx
