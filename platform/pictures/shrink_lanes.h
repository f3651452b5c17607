#pragma once
// The Shrinker's inner loops over channel lanes. Each works byte by byte or lane by lane
// in memory order, so it gives the same pixels whatever the machine's byte order, and
// runs in blocks of a fixed length, which the compiler turns into vector code even at
// its cheapest vectoriser setting.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::pictures::lanes {

// Adds (or, for the first row, copies) n channel bytes into n lanes, byte by byte in
// memory order whatever the machine's byte order. In blocks of a fixed length, which
// the compiler turns into vector widening adds even at its cheapest vectoriser setting.
template <class Lane>
void sumColumns(Lane* __restrict lanes, const unsigned char* __restrict bytes, std::size_t n, bool first) {
    constexpr std::size_t kBlock = 32;
    std::size_t i = 0;
    if (first) {
        for (; i + kBlock <= n; i += kBlock)
            for (std::size_t k = 0; k < kBlock; ++k) lanes[i + k] = bytes[i + k];
        for (; i < n; ++i) lanes[i] = bytes[i];
    } else {
        for (; i + kBlock <= n; i += kBlock)
            for (std::size_t k = 0; k < kBlock; ++k) lanes[i + k] = static_cast<Lane>(lanes[i + k] + bytes[i + k]);
        for (; i < n; ++i) lanes[i] = static_cast<Lane>(lanes[i] + bytes[i]);
    }
}

// v * ceil(2^31 / n) >> 31 is v / n exactly for every v < 256 n when n * 256 n < 2^31,
// which covers every sum of n channel values plus n / 2. Larger counts divide.
constexpr std::uint64_t kMostMultiplied = 2895;

inline std::uint32_t multiplierFor(std::uint64_t n) {
    return n && n <= kMostMultiplied ? static_cast<std::uint32_t>(((std::uint64_t{1} << 31) + n - 1) / n) : 0;
}

// The rounded mean of `count` channel values summing to `sum`; `m` from multiplierFor().
inline unsigned char mean(std::uint64_t sum, std::uint64_t count, std::uint32_t m) {
    if (m) return static_cast<unsigned char>(((sum + count / 2) * m) >> 31);
    return static_cast<unsigned char>((sum + count / 2) / count);
}

// out[i] = (totals[i] * multipliers[i]) >> 31 for n lanes, in fixed-length blocks the
// compiler turns into vector multiplies. Every total is below 2^20 and every multiplier
// at most 2^31, so the product fits 64 bits.
inline void divideLanes(unsigned char* __restrict out, const std::uint32_t* __restrict totals,
                 const std::uint32_t* __restrict multipliers, std::size_t n) {
    constexpr std::size_t kBlock = 16;
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (std::size_t k = 0; k < kBlock; ++k)
            out[i + k] = static_cast<unsigned char>((std::uint64_t{totals[i + k]} * multipliers[i + k]) >> 31);
    for (; i < n; ++i) out[i] = static_cast<unsigned char>((std::uint64_t{totals[i]} * multipliers[i]) >> 31);
}

// Sums across one output row whose pixels take `fewest` or `fewest + 1` source columns
// each: the first `fewest` always, the extra one masked in, so the uneven pattern of
// counts costs no mispredicted branch. Reads one pixel past the last column when that
// has no extra: the columns carry a pixel of zero padding. Fewest >= 0 fixes the count
// at compile time.
template <int Fewest, class Lane>
void binAcross(std::uint32_t* __restrict t, const std::uint32_t* __restrict h, const Lane* __restrict c,
               const unsigned char* __restrict extra, int w, int fewest) {
    const int n = Fewest >= 0 ? Fewest : fewest;
    for (int ox = 0; ox < w; ++ox, t += 4, h += 4) {
        std::uint32_t a[4] = {h[0], h[1], h[2], h[3]};
        for (int k = 0; k < n; ++k, c += 4)
            for (int ch = 0; ch < 4; ++ch) a[ch] += c[ch];
        const std::uint32_t e = extra[ox];
        const std::uint32_t mask = 0u - e;
        for (int ch = 0; ch < 4; ++ch) a[ch] += c[ch] & mask;
        c += 4 * e;
        for (int ch = 0; ch < 4; ++ch) t[ch] = a[ch];
    }
}

// Sums of n <= 16 channel values plus n / 2 stay below 2^16, and for such n
// (t * ceil(2^16 / n)) >> 16 is t / n exactly for every t < 256 n (256 n * n <= 2^16).
constexpr std::uint64_t kNarrowest = 16;

// binAcross in 16-bit lanes, a pixel's four at a time in one 64-bit word: no sum
// reaches 2^16, so no lane carries into the next, whatever the byte order.
template <int Fewest>
void binAcross16(std::uint16_t* __restrict t, const std::uint16_t* __restrict h, const std::uint16_t* __restrict c,
                 const unsigned char* __restrict extra, int w, int fewest) {
    const int n = Fewest >= 0 ? Fewest : fewest;
    auto load = [](const std::uint16_t* p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    for (int ox = 0; ox < w; ++ox, t += 4, h += 4) {
        std::uint64_t a = load(h);
        for (int k = 0; k < n; ++k, c += 4) a += load(c);
        const std::uint64_t e = extra[ox];
        a += load(c) & (0 - e);
        c += 4 * e;
        std::memcpy(t, &a, sizeof a);
    }
}

// out[i] = totals[i] / count, in fixed blocks the compiler turns into vector high-half
// multiplies.
inline void divideLanes16(unsigned char* __restrict out, const std::uint16_t* __restrict totals,
                   const std::uint16_t* __restrict multipliers, const std::uint16_t* __restrict keep,
                   std::size_t n) {
    constexpr std::size_t kBlock = 16;
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (std::size_t k = 0; k < kBlock; ++k)
            out[i + k] = static_cast<unsigned char>(
                ((static_cast<std::uint32_t>(totals[i + k]) * multipliers[i + k]) >> 16) + (totals[i + k] & keep[i + k]));
    for (; i < n; ++i)
        out[i] = static_cast<unsigned char>(((static_cast<std::uint32_t>(totals[i]) * multipliers[i]) >> 16) +
                                            (totals[i] & keep[i]));
}

}  // namespace platform::pictures::lanes
