#pragma once
// A masked field's dots; code point counts and byte offsets are in platform/util/utf8.h.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::render {

inline std::string repeatUtf8(std::string_view unit, std::size_t n) {
    std::string out;
    out.reserve(unit.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += unit;
    return out;
}

}  // namespace platform::render
