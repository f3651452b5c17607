#pragma once
#include <cstdint>

namespace platform {

struct Vec2 {
    float x = 0, y = 0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // y grows downwards, as on screen
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    Vec2 center() const { return {x + w / 2, y + h / 2}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

// Placement of a node inside its parent's rect, after the anchor/pivot model of common
// UI toolkits: anchors are fractions of the parent's rect (0,0 = top left), the pivot a
// fraction of the node's own rect; anchoredPosition moves the pivot away from the anchor
// reference point (y up is negative: screen coordinates). sizeDelta is the size beyond
// the span between the anchors, so with equal anchors it is simply the size.
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};
    Vec2 scale{1, 1};
    float rotation = 0;  // degrees, clockwise

    // The node's rect in its parent's space, before scale and rotation.
    Rect resolve(const Rect& parent) const {
        float left = parent.x + parent.w * anchorMin.x;
        float right = parent.x + parent.w * anchorMax.x;
        float top = parent.y + parent.h * anchorMin.y;
        float bottom = parent.y + parent.h * anchorMax.y;
        float w = (right - left) + sizeDelta.x;
        float h = (bottom - top) + sizeDelta.y;
        float refX = left + (right - left) * pivot.x;
        float refY = top + (bottom - top) * pivot.y;
        float px = refX + anchoredPosition.x;
        float py = refY + anchoredPosition.y;
        return {px - w * pivot.x, py - h * pivot.y, w, h};
    }
};

}  // namespace platform
