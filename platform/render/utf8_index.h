#pragma once
// Code point positions (as carets count) versus byte offsets (as Pango counts).
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::render {

inline bool utf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

inline std::size_t utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if (!utf8Continuation(c)) ++n;
    return n;
}

// Byte offset of code point `cp` (clamped to the end of the string).
inline std::size_t utf8ByteOffset(std::string_view s, int cp) {
    if (cp <= 0) return 0;
    std::size_t i = 0;
    int seen = 0;
    while (i < s.size()) {
        ++i;
        while (i < s.size() && utf8Continuation(static_cast<unsigned char>(s[i]))) ++i;
        if (++seen == cp) return i;
    }
    return s.size();
}

inline std::string repeatUtf8(std::string_view unit, std::size_t n) {
    std::string out;
    out.reserve(unit.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += unit;
    return out;
}

}  // namespace platform::render
