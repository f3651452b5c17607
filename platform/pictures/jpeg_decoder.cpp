// JPEG through libjpeg(-turbo). The library reports fatal errors through error_exit,
// which must not return: it jumps back to the setjmp point below. Only plain C data
// and objects owned by the caller are touched between setjmp and longjmp, so nothing
// with a destructor is skipped.
//
// A picture shown smaller than it is decodes through the library's own scaling (1/8,
// 1/4, 1/2 or all of each side, done in the inverse DCT, so the full-size picture is
// never made), and the remaining factor is taken out row by row by a Shrinker.
#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/pictures/formats.h"

namespace platform::pictures::detail {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool cut;  // the data ended before the picture did
    int maxScans;
};

void onFatal(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings stay quiet, but a file that ends early would show as a half-grey picture:
// it is noted and refused.
void onMessage(j_common_ptr cinfo, int level) {
    if (level == -1 && cinfo->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<ErrorManager*>(cinfo->err)->cut = true;
}

// A progressive file may hold any number of scans, each a pass over every coefficient.
void onProgress(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > err->maxScans) {
        std::snprintf(err->message, sizeof err->message, "%s", "JPEG has too many scans");
        std::longjmp(err->jump, 1);
    }
}

// The eighths of each side to decode at: the least of 1, 2, 4 and 8 that still covers
// `out`. The library has fast (vector) inverse DCTs for those four only; the others run
// in plain C and cost more than decoding larger and shrinking the rest (600 x 300 shown
// at 376 x 188: 8/8 then shrinking takes about two thirds of the time 6/8 does).
unsigned scaleEighths(Size source, Size out) {
    for (unsigned m = 1; m < 8; m *= 2) {
        const auto w = (static_cast<unsigned long long>(source.width) * m + 7) / 8;
        const auto h = (static_cast<unsigned long long>(source.height) * m + 7) / 8;
        if (w >= static_cast<unsigned>(out.width) && h >= static_cast<unsigned>(out.height)) return m;
    }
    return 8;
}

// Rows asked of the library per call: up to one of its row groups (16 rows of a 4:2:0
// file), so each call hands over all it has ready; fewer for wide pictures, so the
// rows being shrunk stay well under the size the allocator hands out as fresh pages.
constexpr int kRowsPerRead = 16;
constexpr std::size_t kRowBytes = 64 * 1024;

struct Work {
    std::optional<Shrinker> shrinker;
    std::vector<std::uint32_t> rows;
    std::vector<unsigned char> rgb;
    PictureBudget::Reservation reservation;
};

// The setjmp frame: no C++ objects with destructors inside.
const char* decodeInto(std::string_view bytes, const DecodeOptions& o, jpeg_decompress_struct& cinfo,
                       ErrorManager& err, Work& work) {
    if (setjmp(err.jump)) return err.message;
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = static_cast<long>(o.limits.maxWorkingBytes);
    cinfo.progress = &err.progress;
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return "JPEG header could not be read";
    if (const char* bad = checkDimensions(cinfo.image_width, cinfo.image_height, o.limits)) return bad;
    const Size source{static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height)};
    Size out = decodedSize(source, o.shown);
    cinfo.scale_num = scaleEighths(source, out);
    cinfo.scale_denom = 8;
#if defined(JCS_EXTENSIONS)
    // Straight into the picture's own layout: native-endian ARGB32 is B, G, R, A in
    // memory on little-endian machines and A, R, G, B on big-endian ones.
    const bool direct = true;
    cinfo.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
#else
    const bool direct = false;
    cinfo.out_color_space = JCS_RGB;
#endif
    jpeg_calc_output_dimensions(&cinfo);
    const Size scaled{static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height)};
    if (scaled.width <= 0 || scaled.height <= 0) return "JPEG has no pixels at its decoded size";
    out = {std::min(out.width, scaled.width), std::min(out.height, scaled.height)};
    if (!reserveFor(o, out, work.reservation)) return kBudgetSpent;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != (direct ? 4 : 3)) return "JPEG has an unsupported colour layout";
    work.shrinker.emplace(scaled, out, true);
    // Nothing left to shrink and the library writes our layout: its rows are the
    // picture's own, with no copy between.
    const bool intoPicture = direct && scaled == out;
    const std::size_t width = static_cast<std::size_t>(scaled.width);
    const int perRead = intoPicture ? kRowsPerRead
                                    : static_cast<int>(std::clamp<std::size_t>(kRowBytes / (width * 4), 1, kRowsPerRead));
    if (!intoPicture) work.rows.resize(width * static_cast<std::size_t>(perRead));
    if (!direct) work.rgb.resize(width * 3 * static_cast<std::size_t>(perRead));
    while (cinfo.output_scanline < cinfo.output_height) {
        if (cancelled(o)) return kCancelled;
        const int y = static_cast<int>(cinfo.output_scanline);
        const int want = std::min(perRead, scaled.height - y);
        unsigned char* rows[kRowsPerRead];
        for (int k = 0; k < want; ++k) {
            const auto i = static_cast<std::size_t>(k);
            rows[k] = intoPicture ? reinterpret_cast<unsigned char*>(work.shrinker->directRow(y + k))
                      : direct    ? reinterpret_cast<unsigned char*>(work.rows.data() + i * width)
                                  : work.rgb.data() + i * width * 3;
        }
        const int got = static_cast<int>(jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(want)));
        if (got <= 0) return "JPEG data ended early";
        if (intoPicture) continue;
        for (int k = 0; k < got; ++k) {
            std::uint32_t* row = work.rows.data() + static_cast<std::size_t>(k) * width;
            if (!direct) {
                for (std::size_t x = 0; x < width; ++x) {
                    const unsigned char* p = rows[k] + x * 3;
                    row[x] = 0xFF000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
                }
            }
            work.shrinker->add(y + k, 0, 1, row, scaled.width);
        }
    }
    if (err.cut) return "JPEG data ended early";
    jpeg_finish_decompress(&cinfo);
    return nullptr;
}

}  // namespace

DecodeResult decodeJpeg(std::string_view bytes, const DecodeOptions& options) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    std::memset(&err, 0, sizeof err);
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onFatal;
    err.base.emit_message = onMessage;
    err.progress.progress_monitor = onProgress;
    err.maxScans = options.limits.maxJpegScans;
    Work work;
    const char* problem = decodeInto(bytes, options, cinfo, err, work);
    jpeg_destroy_decompress(&cinfo);
    if (problem) return {nullptr, std::string("JPEG: ") + problem};
    return {finishPicture(work.shrinker->finish(), std::move(work.reservation)), {}};
}

}  // namespace platform::pictures::detail
