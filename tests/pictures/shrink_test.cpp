// The shrinker's averages, pixel for pixel against a plain box average, whether it keeps
// every output row or only the one being filled.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/pictures/shrink.h"

using platform::pictures::Shrinker;
using platform::pictures::Size;

namespace {

// Each output pixel: the rounded mean, channel by channel, of the source pixels whose
// column and row fall on it (column x goes to x * out.width / source.width).
std::vector<std::uint32_t> boxAverage(const std::vector<std::uint32_t>& src, Size source, Size out) {
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    std::vector<std::uint64_t> counts(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const std::size_t o = static_cast<std::size_t>(y * out.height / source.height) * out.width +
                                  static_cast<std::size_t>(x * out.width / source.width);
            const std::uint32_t p = src[static_cast<std::size_t>(y) * source.width + x];
            for (int c = 0; c < 4; ++c) sums[o * 4 + c] += (p >> (8 * c)) & 0xFF;
            ++counts[o];
        }
    std::vector<std::uint32_t> result(counts.size(), 0);
    for (std::size_t o = 0; o < counts.size(); ++o)
        for (int c = 0; c < 4; ++c)
            result[o] |= static_cast<std::uint32_t>((sums[o * 4 + c] + counts[o] / 2) / counts[o]) << (8 * c);
    return result;
}

TEST(Shrinker, EveryOutputPixelIsTheRoundedMeanOfItsSourcePixels) {
    struct Case {
        Size source, out;
    };
    const Case cases[] = {
        {{600, 300}, {376, 188}},  // a wide card picture: bins of one and two
        {{97, 61}, {13, 7}},       // uneven bins
        {{255, 255}, {1, 1}},      // one bin of 65025: divided, not multiplied
        {{64, 64}, {1, 64}},       // 64 per bin, every row its own
        {{9, 5}, {9, 5}},          // nothing to shrink
        {{599, 301}, {300, 151}},  // just under 2 each way: bins of one and two, odd sides
        {{801, 33}, {501, 21}},    // just under 1.6
        {{359, 361}, {181, 183}},  // odd sides just under 2, wider than tall
        {{31, 17}, {30, 16}},      // one wide bin among ones
        {{7, 9}, {3, 2}},          // narrow: fewer columns than one vector
        {{2, 600}, {1, 2}},        // 300 rows per output row: wider column sums
        {{2895, 1}, {1, 1}},       // the largest count still divided by a multiplier
        {{61, 50}, {1, 1}},        // a count just past it: divided
    };
    std::mt19937 random(7);
    // Random pixels, and near-white ones, whose sums come closest to where a rounding
    // multiplier would be off by one.
    for (const auto& c : cases) {
        for (std::uint32_t floor : {0u, 0xF0F0F0F0u}) {
            std::vector<std::uint32_t> src(static_cast<std::size_t>(c.source.width) * c.source.height);
            for (auto& p : src) p = static_cast<std::uint32_t>(random()) | floor;
            const auto expected = boxAverage(src, c.source, c.out);
            for (bool inOrder : {true, false}) {
                Shrinker shrinker(c.source, c.out, inOrder);
                for (int y = 0; y < c.source.height; ++y)
                    shrinker.add(y, 0, 1, src.data() + static_cast<std::size_t>(y) * c.source.width, c.source.width);
                const auto picture = shrinker.finish();
                ASSERT_EQ(picture.width, c.out.width);
                ASSERT_EQ(picture.height, c.out.height);
                EXPECT_EQ(picture.pixels, expected) << c.source.width << "x" << c.source.height << " -> " << c.out.width
                                                    << "x" << c.out.height << (inOrder ? " in order" : " kept whole");
            }
        }
    }
}

TEST(Shrinker, ACountTooLargeForAMultiplierIsDividedExactly) {
    // 60 x 51 pixels into one: a count of 3060. Each channel sums to 732869 (1529 pixels
    // of 240, the rest 239), whose rounded mean 239.9997 is where a 31-bit multiplier for
    // 3060 would give 240.
    const Size source{60, 51}, out{1, 1};
    std::vector<std::uint32_t> src(3060, 0xEFEFEFEFu);
    std::fill(src.begin(), src.begin() + 1529, 0xF0F0F0F0u);
    for (bool inOrder : {true, false}) {
        Shrinker shrinker(source, out, inOrder);
        for (int y = 0; y < source.height; ++y)
            shrinker.add(y, 0, 1, src.data() + static_cast<std::size_t>(y) * source.width, source.width);
        EXPECT_EQ(shrinker.finish().pixels, std::vector<std::uint32_t>{0xEFEFEFEFu}) << inOrder;
    }
}

TEST(Shrinker, ShortRowsInOrderCountWhatIsMissingAsNothing) {
    // A row that stops short adds only its pixels; the rest of its columns must not keep
    // the previous output row's sums. Every third row is cut to a few pixels.
    const Size source{70, 12}, out{30, 5};
    std::mt19937 random(11);
    std::vector<std::uint32_t> src(static_cast<std::size_t>(source.width) * source.height);
    for (auto& p : src) p = static_cast<std::uint32_t>(random());
    std::vector<std::uint32_t> given = src;
    auto widthOf = [](int y) { return y % 3 == 0 ? 5 + y : 70; };
    for (int y = 0; y < source.height; ++y)
        for (int x = widthOf(y); x < source.width; ++x) given[static_cast<std::size_t>(y) * source.width + x] = 0;
    Shrinker shrinker(source, out, true);
    for (int y = 0; y < source.height; ++y)
        shrinker.add(y, 0, 1, src.data() + static_cast<std::size_t>(y) * source.width, widthOf(y));
    EXPECT_EQ(shrinker.finish().pixels, boxAverage(given, source, out));
}

}  // namespace
