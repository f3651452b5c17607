/*
 * Makes picture files as byte strings in memory, so tests need no files on disk. The PNG and JPEG
 * encoders feed libpng and libjpeg one row at a time from a single reused row buffer, with
 * gradients whose value at each pixel can be worked out by hand. The header-only PNG bypasses
 * libpng and is put together byte by byte, which lets it claim sizes that no encoder would have to
 * hold in memory.
 */
#include "tests/catalog/picture_files.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace catalog_test {

namespace {
// libpng hands over each finished piece here; the io pointer is the string given to
// png_set_write_fn.
void append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), n);
}
void flush(png_structp) {}

// Most significant byte first, as PNG stores its numbers: 13 becomes 00 00 00 0D.
void put32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

std::string makePng(int w, int h, std::uint8_t alpha) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so the structs are freed here before
    // the exception leaves.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png encode failed");
    }
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Scaled so that the last column reaches exactly 255; the max keeps a one-pixel side
            // from dividing by zero.
            row[x * 4 + 0] = static_cast<unsigned char>(x * 255 / std::max(1, w - 1));
            row[x * 4 + 1] = static_cast<unsigned char>(y * 255 / std::max(1, h - 1));
            row[x * 4 + 2] = 64;
            row[x * 4 + 3] = alpha;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string makeJpeg(int w, int h) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // The library allocates and grows this buffer itself. The pointer and size are final only
    // after jpeg_finish_compress, and the caller must free the memory.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 92, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w; ++x) {
            row[x * 3 + 0] = 200;
            row[x * 3 + 1] = static_cast<unsigned char>(c.next_scanline * 255 / std::max(1, h - 1));
            row[x * 3 + 2] = 30;
        }
        unsigned char* rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::string out(reinterpret_cast<const char*>(mem), size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

std::string pngHeaderOnly(std::uint32_t w, std::uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr = "IHDR";
    put32(ihdr, w);
    put32(ihdr, h);
    // The length is passed explicitly because the bytes contain zeros, at which a plain C string
    // would end.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
    put32(s, 13);
    s += ihdr;
    // The checksum covers the chunk's type and data but not its length field. It is computed
    // correctly, so a decoder gets as far as the claimed size instead of stopping at a damaged
    // header.
    put32(s, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size()))));
    return s;
}

}  // namespace catalog_test
