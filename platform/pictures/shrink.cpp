/*
 * Chooses a reduced size for a picture and averages source pixels down to it. The constructor
 * assigns source columns and rows to output ones and counts them, add collects channel sums,
 * average divides them into pixels, and finish settles what is still open. Rows in order need just
 * one row of sums, which is averaged and cleared whenever the output row changes; otherwise all
 * output rows keep sums until finish. When both sizes are equal, pixels are copied straight into
 * place. The constructor and add must map rows alike, or the divisors won't match the sums.
 */
#include "platform/pictures/shrink.h"

#include <algorithm>
#include <cmath>

namespace platform::pictures {

Size decodedSize(Size source, Size shown) {
    if (shown.width <= 0 || shown.height <= 0 || source.width <= 0 || source.height <= 0) return source;
    // The larger ratio wins, so both sides cover shown. For 4000 x 3000 shown at 400 x 400 the
    // ratios are 0.1 and 0.1333, which gives 534 x 400.
    const double s = std::max(static_cast<double>(shown.width) / source.width,
                              static_cast<double>(shown.height) / source.height);
    if (s >= 1) return source;
    // Rounds up so that the side still covers shown. The 1e-9 keeps a product such as
    // 400.0000000001 from becoming 401.
    auto side = [s](int n) { return std::clamp(static_cast<int>(std::ceil(n * s - 1e-9)), 1, n); };
    return {side(source.width), side(source.height)};
}

// A reduced picture is charged 36 bytes per output pixel: 4 for the pixel and 32 for four 64-bit
// sums. That counts sums for all output rows, although the in-order mode keeps only one.
std::size_t Shrinker::bytesFor(Size source, Size out) {
    const std::size_t pixels = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    if (source == out) return pixels * 4;
    return pixels * (4 + 4 * sizeof(std::uint64_t)) + (static_cast<std::size_t>(source.width) + out.height) * 2 * sizeof(int);
}

Shrinker::Shrinker(Size source, Size out, bool rowsInOrder)
    : source_(source), out_(out), direct_(source == out), inOrder_(rowsInOrder) {
    picture_.width = out.width;
    picture_.height = out.height;
    picture_.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    if (direct_) return;
    const std::size_t rows = inOrder_ ? 1 : static_cast<std::size_t>(out.height);
    sums_.assign(rows * static_cast<std::size_t>(out.width) * 4, 0);
    binX_.resize(static_cast<std::size_t>(source.width));
    countX_.assign(static_cast<std::size_t>(out.width), 0);
    countY_.assign(static_cast<std::size_t>(out.height), 0);
    for (int x = 0; x < source.width; ++x) {
        // Bins never decrease with x, so each output column gets one unbroken run of source
        // columns, which the whole-row path in add relies on. Going from 5 columns to 2, columns 0
        // to 2 fall in bin 0 and 3 to 4 in bin 1, giving counts 3 and 2.
        const int b = static_cast<int>(static_cast<long long>(x) * out.width / source.width);
        binX_[static_cast<std::size_t>(x)] = b;
        ++countX_[static_cast<std::size_t>(b)];
    }
    for (int y = 0; y < source.height; ++y) ++countY_[static_cast<std::size_t>(outRow(y))];
}

int Shrinker::outRow(int y) const { return static_cast<int>(static_cast<long long>(y) * out_.height / source_.height); }

void Shrinker::add(int y, int x0, int step, const std::uint32_t* pixels, int n) {
    if (y < 0 || y >= source_.height || x0 < 0 || step <= 0) return;
    // Columns past the right edge are dropped, whatever the caller claims.
    const long long room = (static_cast<long long>(source_.width) - 1 - x0) / step + 1;
    n = static_cast<int>(std::min<long long>(n, std::max(0LL, room)));
    if (direct_) {
        // Both sizes are equal here, so the source width is also the stride of the picture.
        std::uint32_t* row = picture_.pixels.data() + static_cast<std::size_t>(y) * source_.width;
        for (int i = 0; i < n; ++i) row[x0 + i * step] = pixels[i];
        return;
    }
    const int oy = outRow(y);
    std::uint64_t* row;
    if (inOrder_) {
        if (x0 != 0 || step != 1 || oy < openRow_) return;
        // The first source row of a later output row closes the open one: average it, clear the
        // sums, then move on. No later row closes the last one, so finish does.
        if (oy > openRow_) {
            average(openRow_, sums_.data());
            std::fill(sums_.begin(), sums_.end(), 0);
            openRow_ = oy;
        }
        row = sums_.data();
    } else {
        row = sums_.data() + static_cast<std::size_t>(oy) * static_cast<std::size_t>(out_.width) * 4;
    }
    // Byte by byte in memory order, whatever the machine's byte order.
    if (step == 1 && x0 == 0) {
        // A whole row: each output column's run of source pixels is summed in registers
        // and added once.
        int x = 0;
        for (int ox = 0; ox < out_.width && x < n; ++ox) {
            // countX_ gives the length of this column's run, and n cuts it short if fewer pixels
            // came. The 32-bit sums hold runs of over 16 million pixels at 255 each.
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
        // Pieces of a row have gaps between their pixels, so each pixel looks up its own output
        // column.
        std::uint64_t* s = row + static_cast<std::size_t>(binX_[static_cast<std::size_t>(x0 + i * step)]) * 4;
        for (int c = 0; c < 4; ++c) s[c] += p[c];
    }
}

// Divides each sum by the number of source pixels in its box, adding n / 2 first to round to
// nearest. A box of 3 x 2 pixels with sum 1000 gives (1000 + 3) / 6 = 167, by multiplier or by
// plain division.
void Shrinker::average(int oy, const std::uint64_t* sums) {
    const int countY = countY_[static_cast<std::size_t>(oy)];
    if (countY == 0) return;
    const std::vector<std::uint64_t>& m = reciprocals(countY);
    std::uint32_t* out = picture_.pixels.data() + static_cast<std::size_t>(oy) * out_.width;
    for (int ox = 0; ox < out_.width; ++ox) {
        const std::uint64_t n = static_cast<std::uint64_t>(countX_[static_cast<std::size_t>(ox)]) * countY;
        const std::uint64_t r = m[static_cast<std::size_t>(ox)];
        const std::uint64_t* s = sums + static_cast<std::size_t>(ox) * 4;
        auto* d = reinterpret_cast<unsigned char*>(out + ox);
        if (r) {
            for (int c = 0; c < 4; ++c) d[c] = static_cast<unsigned char>(((s[c] + n / 2) * r) >> 32);
        } else if (n) {
            for (int c = 0; c < 4; ++c) d[c] = static_cast<unsigned char>((s[c] + n / 2) / n);
        }
    }
}

// (v * ceil(2^32 / n)) >> 32 is v / n exactly for every v < 256 n when n < 4096, which
// covers every sum of n channel values plus n / 2. Rows with the same count share a
// table; a row's counts take at most two values, so this is computed twice at most.
const std::vector<std::uint64_t>& Shrinker::reciprocals(int countY) {
    for (auto& [count, table] : reciprocals_)
        if (count == countY) return table;
    // Both slots hold other counts, so they are overwritten in turn. An unused slot has count 0,
    // which never matches because average returns before asking for it.
    auto& [count, table] = reciprocals_[nextReciprocals_];
    nextReciprocals_ = (nextReciprocals_ + 1) % reciprocals_.size();
    count = countY;
    table.resize(countX_.size());
    for (std::size_t i = 0; i < countX_.size(); ++i) {
        const std::uint64_t n = static_cast<std::uint64_t>(countX_[i]) * static_cast<std::uint64_t>(countY);
        // Rounds the quotient up, as the exactness above needs. A box of 80 x 80 has n 6400, so it
        // gets 0 and average divides instead.
        table[i] = n && n < 4096 ? ((std::uint64_t{1} << 32) + n - 1) / n : 0;
    }
    return table;
}

// Source rows that never arrived still count in the divisor, so they weigh in as transparent
// black.
Picture Shrinker::finish() {
    if (!direct_) {
        if (inOrder_) {
            average(openRow_, sums_.data());
        } else {
            for (int oy = 0; oy < out_.height; ++oy)
                average(oy, sums_.data() + static_cast<std::size_t>(oy) * static_cast<std::size_t>(out_.width) * 4);
        }
        sums_ = {};
    }
    return std::move(picture_);
}

}  // namespace platform::pictures
