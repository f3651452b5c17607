/*
 * Works out how small a picture can be decoded, then averages source pixels into it as they
 * arrive. The constructor assigns each source column and row to an output one by floor division
 * and counts how many land on each; add() sums channel bytes and finish() hands the picture over.
 * Equal sizes skip the sums and write straight into the picture. Rows in order need sums for one
 * output row, averaged once a later output row begins, while rows in any order need sums for the
 * whole picture until finish(). finish() comes last, since it moves the picture out and frees the
 * sums.
 */
#include "platform/pictures/shrink.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/pictures/shrink_lanes.h"

namespace platform::pictures {

using namespace lanes;

// Takes the larger of the two ratios so that both sides cover `shown`. For a 4000x3000 source
// shown at 1000x500 the ratios are 0.25 and 0.167, so 0.25 wins and the result is 1000x750.
Size decodedSize(Size source, Size shown) {
    if (shown.width <= 0 || shown.height <= 0 || source.width <= 0 || source.height <= 0) return source;
    const double s = std::max(static_cast<double>(shown.width) / source.width,
                              static_cast<double>(shown.height) / source.height);
    if (s >= 1) return source;
    // Rounds up so the side does not fall short of `shown`. The 1e-9 keeps a product that floating
    // point left a hair above a whole number from gaining a pixel, and the clamp keeps a very thin
    // picture at least one pixel wide or high.
    auto side = [s](int n) { return std::clamp(static_cast<int>(std::ceil(n * s - 1e-9)), 1, n); };
    return {side(source.width), side(source.height)};
}

// Counts the sums of both modes, because it is not told which one will run: four 64-bit sums per
// output pixel for rows in any order, and four per source column, at the widest lane and with the
// padding pixel, for rows in order.
std::size_t Shrinker::bytesFor(Size source, Size out) {
    const std::size_t pixels = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    if (source == out) return pixels * 4;
    const std::size_t columns = (static_cast<std::size_t>(source.width) + 1) * 4 * sizeof(std::uint64_t);
    return pixels * (4 + 4 * sizeof(std::uint64_t)) + columns +
           (static_cast<std::size_t>(source.width) + out.height) * 2 * sizeof(int);
}

Shrinker::Shrinker(Size source, Size out, bool rowsInOrder)
    : source_(source), out_(out), direct_(source == out), inOrder_(rowsInOrder) {
    picture_.width = out.width;
    picture_.height = out.height;
    // Zero is what an output pixel keeps when no source pixel falls on it.
    picture_.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    if (direct_) return;
    binX_.resize(static_cast<std::size_t>(source.width));
    countX_.assign(static_cast<std::size_t>(out.width), 0);
    countY_.assign(static_cast<std::size_t>(out.height), 0);
    for (int x = 0; x < source.width; ++x) {
        // Multiplied in 64 bits, as the product of two widths can exceed an int. Shrinking 5
        // columns to 2 gives bins 0, 0, 0, 1, 1, so the counts are 3 and 2.
        const int b = static_cast<int>(static_cast<long long>(x) * out.width / source.width);
        binX_[static_cast<std::size_t>(x)] = b;
        ++countX_[static_cast<std::size_t>(b)];
    }
    // Uses the same outRow() as add(), so the counts match the rows that are later summed there.
    for (int y = 0; y < source.height; ++y) ++countY_[static_cast<std::size_t>(outRow(y))];
    if (!inOrder_) {
        // Later passes may return to any output row, so every row's sums stay open until finish().
        // They must start at zero because add() only ever adds to them.
        sums_.assign(static_cast<std::size_t>(out.height) * static_cast<std::size_t>(out.width) * 4, 0);
        return;
    }
    const int rowsPerBin = countY_.empty() ? 0 : *std::max_element(countY_.begin(), countY_.end());
    totals_.resize(static_cast<std::size_t>(out.width) * 4);
    totals16_.resize(static_cast<std::size_t>(out.width) * 4);
    fewestColumns_ = countX_.empty() ? 0 : *std::min_element(countX_.begin(), countX_.end());
    extraColumn_.resize(countX_.size());
    for (std::size_t i = 0; i < countX_.size(); ++i) {
        const int extra = countX_[i] - fewestColumns_;
        oneExtraAtMost_ = oneExtraAtMost_ && extra <= 1;
        // Must be 0 or 1: binAcross turns it into an all-zeros or all-ones mask and also steps the
        // column pointer by it.
        extraColumn_[i] = static_cast<unsigned char>(extra <= 1 ? extra : 0);
    }
    // One pixel of zeros past the last column, for binAcross.
    const std::size_t lanes = static_cast<std::size_t>(source.width) * 4 + 4;
    // 257 rows of 255 make 65535, the most 16 bits hold; a 258th row could overflow. Only the
    // chosen buffer gets a size, and withColumns() finds it by its not being empty.
    if (rowsPerBin <= 0xFFFF / 255)
        columns16_.resize(lanes);
    else if (static_cast<unsigned long long>(rowsPerBin) <= 0xFFFFFFFFull / 255)
        columns32_.resize(lanes);
    else
        columns64_.resize(lanes);
}

// Never decreases as y grows, so source rows read top to bottom fill the output rows one after
// another.
int Shrinker::outRow(int y) const { return static_cast<int>(static_cast<long long>(y) * out_.height / source_.height); }

std::uint32_t* Shrinker::directRow(int y) {
    if (!direct_ || y < 0 || y >= source_.height) return nullptr;
    return picture_.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(source_.width);
}

// Adds one source row to the open output row's column sums. The first row overwrites what the
// previous output row left there, which is why the buffer is not cleared in between.
template <class Lane>
void Shrinker::addInOrder(std::vector<Lane>& columns, const std::uint32_t* pixels, int n) {
    const bool first = rowsInOpen_ == 0;
    const std::size_t used = static_cast<std::size_t>(n) * 4;
    sumColumns(columns.data(), reinterpret_cast<const unsigned char*>(pixels), used, first);
    // A short first row: the columns it does not reach start from nothing.
    if (first) std::fill(columns.begin() + static_cast<std::ptrdiff_t>(used), columns.end(), Lane{0});
    ++rowsInOpen_;
}

// Resetting the row count makes the next addInOrder() overwrite the columns instead of adding to
// them.
void Shrinker::closeOpenRow() {
    if (rowsInOpen_ == 0) return;  // no row came: the picture's row stays as it is
    withColumns([this](auto& columns) { averageColumns(openRow_, columns.data()); });
    rowsInOpen_ = 0;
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
    const int oy = outRow(y);
    if (inOrder_) {
        // An earlier output row has already been averaged and its column sums reused, so nothing
        // can be added to it any more.
        if (x0 != 0 || step != 1 || oy < openRow_) return;
        if (oy > openRow_) {
            // Has to run before openRow_ changes, since it writes its averages to the row openRow_
            // names.
            closeOpenRow();
            openRow_ = oy;
        }
        withColumns([&](auto& columns) { addInOrder(columns, pixels, n); });
        return;
    }
    std::uint64_t* row = sums_.data() + static_cast<std::size_t>(oy) * static_cast<std::size_t>(out_.width) * 4;
    // Byte by byte in memory order, whatever the machine's byte order.
    if (step == 1 && x0 == 0) {
        // A whole row: each output column's run of source pixels is summed in registers
        // and added once.
        int x = 0;
        // Bins grow from left to right, so countX_ alone tells where each run ends and binX_ is
        // not needed. `x` carries on from one output column to the next, and a short row ends the
        // last run early.
        for (int ox = 0; ox < out_.width && x < n; ++ox) {
            const int end = std::min(n, x + countX_[static_cast<std::size_t>(ox)]);
            std::uint32_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
            for (; x < end; ++x) {
                const auto* p = reinterpret_cast<const unsigned char*>(pixels + x);
                a0 += p[0];
                a1 += p[1];
                a2 += p[2];
                a3 += p[3];
            }
            std::uint64_t* s = row + static_cast<std::size_t>(ox) * 4;
            s[0] += a0;
            s[1] += a1;
            s[2] += a2;
            s[3] += a3;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(pixels + i);
        // Pixel i of the piece belongs to source column x0 + i * step, which binX_ maps to its
        // output column.
        std::uint64_t* s = row + static_cast<std::size_t>(binX_[static_cast<std::size_t>(x0 + i * step)]) * 4;
        for (int c = 0; c < 4; ++c) s[c] += p[c];
    }
}

// Used for rows in any order. The divisor is the number of source pixels assigned to the output
// pixel, not the number that came, so one that never arrived weighs in as zero.
void Shrinker::average(int oy, const std::uint64_t* sums) {
    const int countY = countY_[static_cast<std::size_t>(oy)];
    if (countY == 0) return;
    const Divisors& d = divisors(countY);
    std::uint32_t* out = picture_.pixels.data() + static_cast<std::size_t>(oy) * out_.width;
    for (int ox = 0; ox < out_.width; ++ox) {
        const std::uint64_t n = static_cast<std::uint64_t>(countX_[static_cast<std::size_t>(ox)]) * countY;
        if (n == 0) continue;
        // The table repeats each multiplier for the pixel's four channels, so the first one serves
        // them all. It is 0 for counts above 2895, and mean() then divides.
        const std::uint32_t m = d.multipliers[static_cast<std::size_t>(ox) * 4];
        const std::uint64_t* s = sums + static_cast<std::size_t>(ox) * 4;
        auto* p = reinterpret_cast<unsigned char*>(out + ox);
        for (int c = 0; c < 4; ++c) p[c] = mean(s[c], n, m);
    }
}

// Picks one way to divide for the whole row by its largest counts. Blocks of 4x4 (16 pixels) can
// go through the 16-bit path, 5x4 (20) takes the 32-bit multipliers, and 60x60 (3600) has to
// divide.
template <class Lane>
void Shrinker::averageColumns(int oy, const Lane* columns) {
    const int countY = countY_[static_cast<std::size_t>(oy)];
    if (countY == 0) return;
    const Divisors& d = divisors(countY);
    std::uint32_t* out = picture_.pixels.data() + static_cast<std::size_t>(oy) * out_.width;
    const Lane* c = columns;
    if (d.anyDivision) {
        // Counts this large only come from shrinking thousands of pixels into one;
        // their sums may not fit 32 bits.
        for (int ox = 0; ox < out_.width; ++ox) {
            const int cx = countX_[static_cast<std::size_t>(ox)];
            std::uint64_t t[4] = {0, 0, 0, 0};
            for (int k = 0; k < cx; ++k, c += 4)
                for (int ch = 0; ch < 4; ++ch) t[ch] += c[ch];
            const std::uint64_t n = static_cast<std::uint64_t>(cx) * static_cast<std::uint64_t>(countY);
            if (n == 0) continue;
            auto* p = reinterpret_cast<unsigned char*>(out + ox);
            const std::uint32_t m = d.multipliers[static_cast<std::size_t>(ox) * 4];
            for (int ch = 0; ch < 4; ++ch) p[ch] = mean(t[ch], n, m);
        }
        return;
    }
    const int w = out_.width;
    // Decided at compile time because binAcross16 accepts only 16-bit columns.
    if constexpr (std::is_same_v<Lane, std::uint16_t>) {
        if (d.narrow && oneExtraAtMost_) {
            if (fewestColumns_ == 1)
                binAcross16<1>(totals16_.data(), d.halves16.data(), c, extraColumn_.data(), w, 1);
            else
                binAcross16<-1>(totals16_.data(), d.halves16.data(), c, extraColumn_.data(), w, fewestColumns_);
            // The totals already include half the count, so cutting off the fraction rounds to
            // nearest. For 3 pixels summing to 500, the total is 501 and the multiplier 21846; 501
            // * 21846 >> 16 gives 167, the rounded 166.67.
            divideLanes16(reinterpret_cast<unsigned char*>(out), totals16_.data(), d.multipliers16.data(),
                          d.keep16.data(), static_cast<std::size_t>(w) * 4);
            return;
        }
    }
    // Across first, each output pixel's columns plus the rounding in 32 bits (every
    // count is small here, so every sum is below 2^20); then every lane of the row is
    // divided at once.
    if (oneExtraAtMost_) {
        if (fewestColumns_ == 1)
            binAcross<1>(totals_.data(), d.halves.data(), c, extraColumn_.data(), w, 1);
        else if (fewestColumns_ == 2)
            binAcross<2>(totals_.data(), d.halves.data(), c, extraColumn_.data(), w, 2);
        else
            binAcross<-1>(totals_.data(), d.halves.data(), c, extraColumn_.data(), w, fewestColumns_);
    } else {
        std::uint32_t* t = totals_.data();
        const std::uint32_t* h = d.halves.data();
        for (int ox = 0; ox < w; ++ox, t += 4, h += 4) {
            // Starts from half the count, as binAcross does, so that divideLanes rounds rather
            // than truncates.
            std::uint32_t a[4] = {h[0], h[1], h[2], h[3]};
            for (int k = countX_[static_cast<std::size_t>(ox)]; k > 0; --k, c += 4)
                for (int ch = 0; ch < 4; ++ch) a[ch] += c[ch];
            for (int ch = 0; ch < 4; ++ch) t[ch] = a[ch];
        }
    }
    divideLanes(reinterpret_cast<unsigned char*>(out), totals_.data(), d.multipliers.data(),
                static_cast<std::size_t>(w) * 4);
}

// Rows with the same count share a table; a row's counts take at most two values, so
// this is computed twice at most.
const Shrinker::Divisors& Shrinker::divisors(int countY) {
    // An unfilled slot has countY 0, which matches no request because both callers return early on
    // a count of 0.
    for (auto& d : divisors_)
        if (d.countY == countY) return d;
    // Overwrites the two slots in turn, so a returned reference holds only until its slot is
    // reused; the callers finish with it within one output row.
    Divisors& d = divisors_[nextDivisors_];
    nextDivisors_ = (nextDivisors_ + 1) % divisors_.size();
    d.countY = countY;
    d.anyDivision = false;
    d.halves.resize(countX_.size() * 4);
    d.multipliers.resize(countX_.size() * 4);
    d.narrow = true;
    d.halves16.resize(countX_.size() * 4);
    d.multipliers16.resize(countX_.size() * 4);
    d.keep16.resize(countX_.size() * 4);
    for (std::size_t i = 0; i < countX_.size(); ++i) {
        const std::uint64_t n = static_cast<std::uint64_t>(countX_[i]) * static_cast<std::uint64_t>(countY);
        const std::uint32_t m = multiplierFor(n);
        // An output column with no source columns (only when enlarging) keeps its zero:
        // its lanes get a zero multiplier but are no division.
        d.anyDivision = d.anyDivision || (n && !m);
        // One count above 16 sends the whole row to the wider path.
        d.narrow = d.narrow && n <= kNarrowest;
        // A count of 1 would need a multiplier of 2^16: it keeps its sum instead.
        const auto m16 = static_cast<std::uint16_t>(n > 1 && n <= kNarrowest ? ((1u << 16) + n - 1) / n : 0);
        // As a mask, 0xFFFF lets the total through unchanged. Half of 1 is 0 in whole numbers, so
        // that total is the source byte itself.
        const auto keep16 = static_cast<std::uint16_t>(n == 1 ? 0xFFFF : 0);
        // Four equal entries per pixel line the tables up with the channel lanes, so the divide
        // loops can run through a row without regard to pixel borders.
        for (std::size_t c = 0; c < 4; ++c) {
            d.halves[i * 4 + c] = static_cast<std::uint32_t>(std::min<std::uint64_t>(n / 2, 0xFFFFFFFFu));
            d.multipliers[i * 4 + c] = m;
            d.halves16[i * 4 + c] = static_cast<std::uint16_t>(std::min<std::uint64_t>(n / 2, 0xFFFF));
            d.multipliers16[i * 4 + c] = m16;
            d.keep16[i * 4 + c] = keep16;
        }
    }
    return d;
}

Picture Shrinker::finish() {
    if (!direct_) {
        if (inOrder_) {
            // The last output row is still open here, as only a row for a later one would have
            // closed it.
            closeOpenRow();
        } else {
            for (int oy = 0; oy < out_.height; ++oy)
                average(oy, sums_.data() + static_cast<std::size_t>(oy) * static_cast<std::size_t>(out_.width) * 4);
        }
        sums_ = {};
        columns16_ = {};
        columns32_ = {};
        columns64_ = {};
    }
    // picture_ is a member, so without the move the return would copy all its pixels.
    return std::move(picture_);
}

}  // namespace platform::pictures
