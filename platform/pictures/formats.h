#pragma once
// One decoder per file format; decode.cpp picks by the file's signature.
#include <string_view>

#include "platform/pictures/decode.h"

namespace platform::pictures::detail {

DecodeResult decodeJpeg(std::string_view bytes, const DecodeLimits& limits);
DecodeResult decodePng(std::string_view bytes, const DecodeLimits& limits);

// Dimensions a decoder may allocate for.
inline const char* checkDimensions(long w, long h, const DecodeLimits& limits) {
    if (w <= 0 || h <= 0) return "picture has no pixels";
    if (w > limits.maxSide || h > limits.maxSide) return "picture is wider or taller than allowed";
    if (static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h) > limits.maxPixels)
        return "picture has more pixels than allowed";
    return nullptr;
}

}  // namespace platform::pictures::detail
