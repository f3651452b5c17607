// PNG through libpng, reading from memory. Fatal errors longjmp back to the setjmp in
// decodeInto; only plain C data and objects owned by the caller live in that frame.
//
// Rows are read one at a time and handed to a Shrinker, so the full-size picture is
// never held. Interlaced files are read pass by pass without libpng's de-interlacing
// (which needs the whole picture): every pixel comes exactly once, at a known position.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <png.h>

#include "platform/pictures/formats.h"

namespace platform::pictures::detail {

namespace {

// Cursor over the PNG bytes in memory, plus room for an error text. It belongs to decodePng's
// frame, so a message that decodeInto returns is still readable after the libpng structs are
// destroyed.
struct Source {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
    char message[200];
};

// Gives libpng the next n bytes. at never passes size, so the subtraction can't wrap, whereas
// adding n to at could. With size 100 and at 90, a request for 20 exceeds the 10 left and raises
// an error without copying anything.
void readBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<Source*>(png_get_io_ptr(png));
    if (n > src->size - src->at) png_error(png, "PNG data ended early");
    std::memcpy(out, src->data + src->at, n);
    src->at += n;
}

// libpng requires that an error handler doesn't return, hence the jump. The text is copied into
// Source first and cut to 199 characters if longer.
void onError(png_structp png, png_const_charp msg) {
    auto* src = static_cast<Source*>(png_get_error_ptr(png));
    std::snprintf(src->message, sizeof src->message, "%s", msg ? msg : "PNG error");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// The 127 makes the division by 255 round to nearest: c 200 with a 128 gives 25727 / 255 = 100.
// Alpha 255 leaves c unchanged and alpha 0 gives 0, so no channel exceeds its alpha.
inline std::uint32_t premultiply(unsigned r, unsigned g, unsigned b, unsigned a) {
    auto mul = [a](unsigned c) { return (c * a + 127) / 255; };
    return (std::uint32_t(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

// What a decode builds up, kept by the caller so that it is destroyed normally even after a
// longjmp. The reservation moves on to the finished picture only on success.
struct Work {
    std::optional<Shrinker> shrinker;
    std::vector<unsigned char> rgba;
    std::vector<std::uint32_t> row;
    PictureBudget::Reservation reservation;
};

const char* decodeInto(png_structp png, png_infop info, Source& src, const DecodeOptions& o, Work& work) {
    if (setjmp(png_jmpbuf(png))) return src.message;
    png_set_read_fn(png, &src, readBytes);
    // libpng's own guard, in case a chunk claims a huge size.
    png_set_user_limits(png, static_cast<png_uint_32>(o.limits.maxSide), static_cast<png_uint_32>(o.limits.maxSide));
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (const char* bad = checkDimensions(static_cast<long>(w), static_cast<long>(h), o.limits)) return bad;
    const int colour = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4) return "PNG has an unsupported layout";

    const Size source{static_cast<int>(w), static_cast<int>(h)};
    const Size out = decodedSize(source, o.shown);
    if (!reserveFor(o, out, work.reservation)) return kBudgetSpent;
    work.shrinker.emplace(source, out, !interlaced);
    if (interlaced || source != out) {
        work.rgba.resize(static_cast<std::size_t>(w) * 4);
        work.row.resize(w);
    }
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(h, pass) : h;
        const png_uint_32 cols = interlaced ? PNG_PASS_COLS(w, pass) : w;
        if (rows == 0 || cols == 0) continue;  // libpng skips empty passes too
        for (png_uint_32 r = 0; r < rows; ++r) {
            if (cancelled(o)) return kCancelled;
            const int y = static_cast<int>(interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r);
            // A whole row at full size is read into the picture's own row and
            // premultiplied where it lies (each pixel is read before it is written).
            std::uint32_t* own = interlaced ? nullptr : work.shrinker->directRow(y);
            unsigned char* bytes = own ? reinterpret_cast<unsigned char*>(own) : work.rgba.data();
            std::uint32_t* row = own ? own : work.row.data();
            png_read_row(png, bytes, nullptr);
            for (png_uint_32 x = 0; x < cols; ++x) {
                const unsigned char* p = bytes + static_cast<std::size_t>(x) * 4;
                row[x] = premultiply(p[0], p[1], p[2], p[3]);
            }
            if (own) continue;
            const int x0 = interlaced ? static_cast<int>(PNG_PASS_START_COL(pass)) : 0;
            const int step = interlaced ? 1 << PNG_PASS_COL_SHIFT(pass) : 1;
            work.shrinker->add(y, x0, step, row, static_cast<int>(cols));
        }
    }
    png_read_end(png, nullptr);
    return nullptr;
}

}  // namespace

DecodeResult decodePng(std::string_view bytes, const DecodeOptions& options) {
    Source src{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, onError, onWarning);
    if (!png) return {nullptr, "PNG: reader could not be made"};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {nullptr, "PNG: reader could not be made"};
    }
    Work work;
    const char* problem = decodeInto(png, info, src, options, work);
    png_destroy_read_struct(&png, &info, nullptr);
    if (problem) return {nullptr, std::string("PNG: ") + problem};
    return {finishPicture(work.shrinker->finish(), std::move(work.reservation)), {}};
}

}  // namespace platform::pictures::detail
