/*
 * Reads single pixels of a rendered frame as channel values that tests can compare and print, and
 * scans regions with the same read to find where dark text landed.
 */
#pragma once
// Reading back the renderer's pixels in tests.
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>

#include "platform/render/renderer.h"
#include "platform/pictures/picture.h"

namespace platform::render::test {

struct Px {
    int r, g, b, a;
    friend bool operator==(const Px&, const Px&) = default;
    friend std::ostream& operator<<(std::ostream& o, const Px& p) {
        return o << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
    }
};

inline Px pixelAt(const Renderer& r, int x, int y) {
    // Rows are stride() bytes apart and alpha is the top byte, so 0xff336699 gives
    // (51,102,153,255). Nothing checks bounds: x and y must lie inside the output.
    std::uint32_t p;
    std::memcpy(&p, r.pixels() + static_cast<std::ptrdiff_t>(y) * r.stride() + x * 4, 4);
    return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff), int(p >> 24)};
}

// The tolerance is inclusive and applies to each channel separately, alpha too.
inline bool near(Px a, Px b, int tol = 3) {
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) <= tol && d(a.g, b.g) <= tol && d(a.b, b.b) <= tol && d(a.a, b.a) <= tol;
}

inline PicturePtr solidPicture(int w, int h, std::uint32_t argb) {
    auto p = std::make_shared<Picture>();
    p->width = w;
    p->height = h;
    p->pixels.assign(static_cast<std::size_t>(w) * h, argb);
    return p;
}

// Dark pixels (text) in a region of the output: their count and bounding box.
struct Ink {
    int count = 0;
    // Inverted start values let the first dark pixel set both ends; with count 0 they stay
    // inverted.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};
// x1 and y1 are exclusive, while the returned maxX and maxY are inclusive.
inline Ink inkIn(const Renderer& r, int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Px p = pixelAt(r, x, y);
            // Alpha is ignored; grey (100,100,100) sums to 300 and is not ink.
            if (p.r + p.g + p.b < 300) {
                ++ink.count;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        }
    return ink;
}

}  // namespace platform::render::test
