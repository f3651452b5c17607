#pragma once
// Downloaded picture files (JPEG or PNG bytes) as pictures. Every outside byte is
// untrusted: the size of the file and the picture's dimensions are checked before any
// pixel memory is taken, and a broken or hostile file gives an error, never a crash.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/scene/picture.h"

namespace platform::pictures {

struct DecodeLimits {
    std::size_t maxBytes = 16u << 20;        // the encoded file
    int maxSide = 8192;                      // either dimension, in pixels
    std::size_t maxPixels = 24u * 1000 * 1000;  // width * height
};

struct DecodeResult {
    PicturePtr picture;  // null on failure
    std::string error;   // English, for the log; empty on success
    explicit operator bool() const { return picture != nullptr; }
};

enum class Format { Unknown, Jpeg, Png };
Format sniff(std::string_view bytes);

// Premultiplied ARGB32 pixels (platform::Picture's layout).
DecodeResult decode(std::string_view bytes, const DecodeLimits& limits = {});

}  // namespace platform::pictures
