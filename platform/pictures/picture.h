#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// A decoded picture in premultiplied ARGB32, native endian (Cairo's ARGB32 layout).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // width * height
};
using PicturePtr = std::shared_ptr<const Picture>;

}  // namespace platform
