#pragma once
// Builds a picture from source rows as a decoder hands them over, shrinking it on the
// way: each output pixel is the average of the source pixels that fall on it. Rows may
// come in any order and in pieces (the passes of an interlaced file), so a decoder never
// holds the full-size picture.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/pictures/picture.h"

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
    // `rowsInOrder`: every source row comes once, whole (x0 0, step 1), top to bottom, as
    // a JPEG or a plain PNG gives them. Then only the output row being filled keeps its
    // sums; a row that comes out of that order is dropped.
    Shrinker(Size source, Size out, bool rowsInOrder = false);
    // Bytes this object and its picture take at most, for the budget.
    static std::size_t bytesFor(Size source, Size out);

    // Premultiplied ARGB32 pixels of source row y at columns x0, x0 + step, ... (n of them).
    void add(int y, int x0, int step, const std::uint32_t* pixels, int n);
    // When nothing is shrunk (source == out): the picture's own row y, for a decoder to
    // write the whole row straight into instead of calling add(). Null otherwise or when
    // y is outside the picture.
    std::uint32_t* directRow(int y);
    // The finished picture; the shrinker is spent.
    Picture finish();

private:
    // Averages output row oy from `sums` (4 channels per output pixel of that row).
    void average(int oy, const std::uint64_t* sums);
    // Rows in order: the open output row's per-source-column sums, binned across and
    // averaged into the picture.
    template <class Lane>
    void averageColumns(int oy, const Lane* columns);
    template <class Lane>
    void addInOrder(std::vector<Lane>& columns, const std::uint32_t* pixels, int n);
    void closeOpenRow();
    // Calls `f` with the one column-sum buffer in use (16-, 32- or 64-bit lanes).
    template <class F>
    void withColumns(F&& f) {
        if (!columns16_.empty()) f(columns16_);
        else if (!columns32_.empty()) f(columns32_);
        else f(columns64_);
    }
    int outRow(int y) const;
    // Per output pixel of a row with countY source rows: how to divide its sums.
    struct Divisors {
        int countY = 0;
        // Per channel lane (4 per output pixel): half the count, the rounding added to
        // a sum, and the multiplier that divides by the count.
        std::vector<std::uint32_t> halves, multipliers;
        bool anyDivision = false;  // some count too large for a multiplier
        // Every count at most 16: the same in 16 bits (sums below 2^16, the
        // division a high-half multiply; a count of 1 keeps its sum as it is).
        bool narrow = false;
        std::vector<std::uint16_t> halves16, multipliers16, keep16;
    };
    const Divisors& divisors(int countY);

    Size source_, out_;
    bool direct_, inOrder_;
    Picture picture_;
    // Rows kept whole: 4 channels per output pixel of every output row, in the pixel's
    // byte order.
    std::vector<std::uint64_t> sums_;
    // Rows in order: 4 channels per source column, summed down the open output row's
    // source rows. The narrowest lane that cannot overflow is used (16 bits up to 257
    // rows per output row), so the sum runs over as many channels per instruction as it can.
    std::vector<std::uint16_t> columns16_;
    std::vector<std::uint32_t> columns32_;
    std::vector<std::uint64_t> columns64_;
    std::vector<int> binX_, countX_, countY_;
    // Output columns take fewestColumns_ or one more source columns each (bins of a
    // floor division come in two sizes); extraColumn_ says which, 0 or 1.
    int fewestColumns_ = 0;
    bool oneExtraAtMost_ = true;
    std::vector<unsigned char> extraColumn_;
    int openRow_ = 0;
    int rowsInOpen_ = 0;  // source rows summed into the columns so far
    std::vector<std::uint32_t> totals_;  // the open row's sums per output channel
    std::vector<std::uint16_t> totals16_;
    std::array<Divisors, 2> divisors_{};
    std::size_t nextDivisors_ = 0;
};

}  // namespace platform::pictures
