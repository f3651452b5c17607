#pragma once
// What a component's pixels depend on, folded into one number: the renderer compares a
// node's digest with the last frame's to find what must be drawn again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/scene/geometry.h"

namespace platform {

// FNV-1a over the fields that decide a node's pixels.
struct ChangeDigest {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
    void add(const std::string& s) {
        add(s.size());
        bytes(s.data(), s.size());
    }
    void add(const Rect& r) { add(r.x), add(r.y), add(r.w), add(r.h); }
    void add(const Color& c) { add(c.r), add(c.g), add(c.b), add(c.a); }
};

}  // namespace platform
