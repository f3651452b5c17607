// JPEG through libjpeg(-turbo). The library reports fatal errors through error_exit,
// which must not return: it jumps back to the setjmp point below. Only plain C data
// lives between setjmp and longjmp, so nothing with a destructor is skipped.
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/pictures/formats.h"

namespace platform::pictures::detail {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool cut;  // the data ended before the picture did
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

// The setjmp frame: no C++ objects with destructors inside.
const char* decodeInto(std::string_view bytes, const DecodeLimits& limits, jpeg_decompress_struct& cinfo,
                       ErrorManager& err, Picture& out, std::vector<unsigned char>& row) {
    if (setjmp(err.jump)) return err.message;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return "JPEG header could not be read";
    if (const char* bad = checkDimensions(cinfo.image_width, cinfo.image_height, limits)) return bad;
#if defined(JCS_EXTENSIONS)
    // Straight into the picture's own layout: native-endian ARGB32 is B, G, R, A in
    // memory on little-endian machines and A, R, G, B on big-endian ones.
    const bool direct = true;
    cinfo.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
#else
    const bool direct = false;
    cinfo.out_color_space = JCS_RGB;
#endif
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != (direct ? 4 : 3)) return "JPEG has an unsupported colour layout";
    const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    out.width = w;
    out.height = h;
    out.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    if (!direct) row.resize(static_cast<std::size_t>(w) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        const auto y = cinfo.output_scanline;
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * w;
        unsigned char* rows[1] = {direct ? reinterpret_cast<unsigned char*>(dst) : row.data()};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) return "JPEG data ended early";
        if (direct) continue;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = row.data() + x * 3;
            dst[x] = 0xFF000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        }
    }
    if (err.cut) return "JPEG data ended early";
    jpeg_finish_decompress(&cinfo);
    return nullptr;
}

}  // namespace

DecodeResult decodeJpeg(std::string_view bytes, const DecodeLimits& limits) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    std::memset(&err, 0, sizeof err);
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onFatal;
    err.base.emit_message = onMessage;
    auto picture = std::make_shared<Picture>();
    std::vector<unsigned char> row;
    const char* problem = decodeInto(bytes, limits, cinfo, err, *picture, row);
    jpeg_destroy_decompress(&cinfo);
    if (problem) return {nullptr, std::string("JPEG: ") + problem};
    return {std::move(picture), {}};
}

}  // namespace platform::pictures::detail
