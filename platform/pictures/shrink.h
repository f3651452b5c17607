#pragma once
// Builds a picture from source rows as a decoder hands them over, shrinking it on the
// way: each output pixel is the average of the source pixels that fall on it. Rows may
// come in any order and in pieces (the passes of an interlaced file), so a decoder never
// holds the full-size picture.
#include <cstdint>
#include <vector>

#include "platform/scene/picture.h"

namespace platform::pictures {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(Size, Size) = default;
};

// The size a picture of `source` pixels is decoded at to cover `shown` without being
// enlarged, keeping its proportions. An empty `shown` keeps the full size.
Size decodedSize(Size source, Size shown);

class Shrinker {
public:
    Shrinker(Size source, Size out);
    // Bytes this object and its picture take, for the budget.
    static std::size_t bytesFor(Size source, Size out);

    // Premultiplied ARGB32 pixels of source row y at columns x0, x0 + step, ... (n of them).
    void add(int y, int x0, int step, const std::uint32_t* pixels, int n);
    // The finished picture; the shrinker is spent.
    Picture finish();

private:
    Size source_, out_;
    bool direct_;
    Picture picture_;
    std::vector<std::uint64_t> sums_;  // 4 channels per output pixel
    std::vector<int> binX_, countX_, countY_;
};

}  // namespace platform::pictures
