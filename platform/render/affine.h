#pragma once
// A 2D affine transform in Cairo's layout (x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0),
// so a node's world transform can be handed to Cairo unchanged.
#include <cmath>

#include "platform/scene/geometry.h"

namespace platform::render {

struct Affine {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine rotateDegrees(double deg) {
        double r = deg * 3.14159265358979323846 / 180.0;
        double c = std::cos(r), s = std::sin(r);
        // Clockwise on screen, since y grows downwards.
        return {c, s, -s, c, 0, 0};
    }

    // (*this) after `inner`: apply inner first, then this.
    Affine operator*(const Affine& inner) const {
        return {xx * inner.xx + xy * inner.yx,
                yx * inner.xx + yy * inner.yx,
                xx * inner.xy + xy * inner.yy,
                yx * inner.xy + yy * inner.yy,
                xx * inner.x0 + xy * inner.y0 + x0,
                yx * inner.x0 + yy * inner.y0 + y0};
    }

    Vec2 apply(Vec2 p) const {
        return {static_cast<float>(xx * p.x + xy * p.y + x0), static_cast<float>(yx * p.x + yy * p.y + y0)};
    }

    double determinant() const { return xx * yy - xy * yx; }
    bool invertible() const { return std::abs(determinant()) > 1e-12; }

    Affine inverse() const {
        double d = determinant();
        if (std::abs(d) <= 1e-12) return {0, 0, 0, 0, 0, 0};
        double ixx = yy / d, ixy = -xy / d, iyx = -yx / d, iyy = xx / d;
        return {ixx, iyx, ixy, iyy, -(ixx * x0 + ixy * y0), -(iyx * x0 + iyy * y0)};
    }

    // Uniform scale factor, used to pick font sizes and picture resolutions.
    double uniformScale() const { return std::sqrt(std::abs(determinant())); }
    bool axisAligned() const { return std::abs(xy) < 1e-9 && std::abs(yx) < 1e-9; }

    // Bounding box of a rect after this transform.
    Rect mapBounds(const Rect& r) const {
        Vec2 p[4] = {apply({r.x, r.y}), apply({r.x + r.w, r.y}), apply({r.x, r.y + r.h}),
                     apply({r.x + r.w, r.y + r.h})};
        float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
        for (auto& q : p) {
            minX = std::fmin(minX, q.x);
            maxX = std::fmax(maxX, q.x);
            minY = std::fmin(minY, q.y);
            maxY = std::fmax(maxY, q.y);
        }
        return {minX, minY, maxX - minX, maxY - minY};
    }
};

}  // namespace platform::render
