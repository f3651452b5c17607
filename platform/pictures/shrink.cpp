#include "platform/pictures/shrink.h"

#include <algorithm>
#include <cmath>

namespace platform::pictures {

Size decodedSize(Size source, Size shown) {
    if (shown.width <= 0 || shown.height <= 0 || source.width <= 0 || source.height <= 0) return source;
    const double s = std::max(static_cast<double>(shown.width) / source.width,
                              static_cast<double>(shown.height) / source.height);
    if (s >= 1) return source;
    auto side = [s](int n) { return std::clamp(static_cast<int>(std::ceil(n * s - 1e-9)), 1, n); };
    return {side(source.width), side(source.height)};
}

std::size_t Shrinker::bytesFor(Size source, Size out) {
    const std::size_t pixels = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    if (source == out) return pixels * 4;
    return pixels * (4 + 4 * sizeof(std::uint64_t)) + (static_cast<std::size_t>(source.width) + out.height) * 2 * sizeof(int);
}

Shrinker::Shrinker(Size source, Size out) : source_(source), out_(out), direct_(source == out) {
    picture_.width = out.width;
    picture_.height = out.height;
    if (direct_) {
        picture_.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
        return;
    }
    sums_.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    binX_.resize(static_cast<std::size_t>(source.width));
    countX_.assign(static_cast<std::size_t>(out.width), 0);
    countY_.assign(static_cast<std::size_t>(out.height), 0);
    for (int x = 0; x < source.width; ++x) {
        const int b = static_cast<int>(static_cast<long long>(x) * out.width / source.width);
        binX_[static_cast<std::size_t>(x)] = b;
        ++countX_[static_cast<std::size_t>(b)];
    }
    for (int y = 0; y < source.height; ++y)
        ++countY_[static_cast<std::size_t>(static_cast<long long>(y) * out.height / source.height)];
}

void Shrinker::add(int y, int x0, int step, const std::uint32_t* pixels, int n) {
    if (y < 0 || y >= source_.height || x0 < 0 || step <= 0) return;
    // Columns past the right edge are dropped, whatever the caller claims.
    const long long room = (static_cast<long long>(source_.width) - 1 - x0) / step + 1;
    n = static_cast<int>(std::min<long long>(n, std::max(0LL, room)));
    if (direct_) {
        std::uint32_t* row = picture_.pixels.data() + static_cast<std::size_t>(y) * source_.width;
        for (int i = 0; i < n; ++i) row[x0 + i * step] = pixels[i];
        return;
    }
    const std::size_t oy = static_cast<std::size_t>(static_cast<long long>(y) * out_.height / source_.height);
    std::uint64_t* row = sums_.data() + oy * static_cast<std::size_t>(out_.width) * 4;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = pixels[i];
        std::uint64_t* s = row + static_cast<std::size_t>(binX_[static_cast<std::size_t>(x0 + i * step)]) * 4;
        s[0] += p >> 24;
        s[1] += (p >> 16) & 0xFF;
        s[2] += (p >> 8) & 0xFF;
        s[3] += p & 0xFF;
    }
}

Picture Shrinker::finish() {
    if (!direct_) {
        picture_.pixels.resize(static_cast<std::size_t>(out_.width) * out_.height);
        for (int oy = 0; oy < out_.height; ++oy) {
            for (int ox = 0; ox < out_.width; ++ox) {
                const std::size_t i = static_cast<std::size_t>(oy) * out_.width + ox;
                const std::uint64_t n = static_cast<std::uint64_t>(countX_[static_cast<std::size_t>(ox)]) *
                                        static_cast<std::uint64_t>(countY_[static_cast<std::size_t>(oy)]);
                const std::uint64_t* s = sums_.data() + i * 4;
                auto avg = [n](std::uint64_t v) { return n ? static_cast<std::uint32_t>((v + n / 2) / n) : 0u; };
                picture_.pixels[i] = (avg(s[0]) << 24) | (avg(s[1]) << 16) | (avg(s[2]) << 8) | avg(s[3]);
            }
        }
        sums_ = {};
    }
    return std::move(picture_);
}

}  // namespace platform::pictures
