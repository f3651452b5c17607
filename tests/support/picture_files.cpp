/*
 * Builds PNG and JPEG files in memory for decoder tests, from small ordinary pictures to very
 * large, truncated or header-only ones. makePng() and makeJpeg() turn a spec into the bytes of a
 * file, producing one row at a time so that the raw picture is never held whole. hostilePictures()
 * calls them with extreme sizes and encodings and returns named files in a fixed order.
 */
#include "tests/support/picture_files.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace test_pictures {

namespace {
// libpng's write callback; the io pointer is the string that makePng() hands over, so output grows
// there.
void append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), n);
}
// Does nothing, but has to be given: with a null flush function libpng may fall back to one that
// treats the io pointer as a FILE.
void flush(png_structp) {}

// Highest byte first, as PNG stores its numbers: 13 becomes 00 00 00 0D.
void put32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

int pngColourType(PngSpec::Kind k) {
    switch (k) {
        case PngSpec::Kind::Grey: return PNG_COLOR_TYPE_GRAY;
        case PngSpec::Kind::GreyAlpha: return PNG_COLOR_TYPE_GRAY_ALPHA;
        case PngSpec::Kind::Rgb: return PNG_COLOR_TYPE_RGB;
        case PngSpec::Kind::Rgba: return PNG_COLOR_TYPE_RGBA;
        case PngSpec::Kind::Palette: return PNG_COLOR_TYPE_PALETTE;
    }
    return PNG_COLOR_TYPE_RGBA;
}

// Samples per pixel, which must agree with pngColourType(), because libpng works out the row
// length from the colour type and reads that much from the buffer. A palette pixel is a single
// index.
int channels(PngSpec::Kind k) {
    switch (k) {
        case PngSpec::Kind::Grey:
        case PngSpec::Kind::Palette: return 1;
        case PngSpec::Kind::GreyAlpha: return 2;
        case PngSpec::Kind::Rgb: return 3;
        case PngSpec::Kind::Rgba: return 4;
    }
    return 4;
}

// One 8-bit sample of the gradient for channel c (0 red or grey, 1 green, 2 blue, 3 alpha).
unsigned char gradient(const PngSpec& s, int x, int y, int c) {
    switch (c) {
        // Runs from 0 at the left edge to 255 at the right: with width 360, x = 180 gives 127 and
        // x = 359 gives 255. The max avoids dividing by zero for a width of 1.
        case 0: return static_cast<unsigned char>(x * 255 / std::max(1, s.width - 1));
        case 1: return static_cast<unsigned char>(y * 255 / std::max(1, s.height - 1));
        case 2: return 64;
        default: return s.alpha;
    }
}
}  // namespace

std::string makePng(const PngSpec& s) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns nonzero;
    // the writer is freed and the failure goes on as an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png encode failed");
    }
    png_set_write_fn(png, &out, append, flush);
    png_set_compression_level(png, s.compression);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), s.depth,
                 pngColourType(s.kind), s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (s.kind == PngSpec::Kind::Palette) {
        // A palette image needs its PLTE chunk before the pixels. Rows left at zero use entry 0,
        // black.
        png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
        png_set_PLTE(png, info, palette, 2);
    }
    png_write_info(png, info);
    const int ch = channels(s.kind);
    // Rounded up to whole bytes: 9 pixels of 1 bit give (9 + 7) / 8 = 2, and 4896 RGBA pixels of
    // 16 bits give 39168.
    const std::size_t rowBytes = (static_cast<std::size_t>(s.width) * ch * s.depth + 7) / 8;
    std::vector<unsigned char> row(rowBytes, 0);
    // Adam7 takes seven passes. The full image is handed over in each one and libpng picks the
    // pixels it needs, so a row must come out the same every time.
    const int passes = s.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < s.height; ++y) {
            // The checker needs 8-bit samples and the gradient 8 or 16; at other depths the row
            // keeps its zeros.
            if (s.fill == Fill::Checker && s.depth == 8) {
                for (int x = 0; x < s.width; ++x)
                    for (int c = 0; c < ch; ++c) {
                        // Alpha is the second sample of grey-alpha and the fourth of RGBA; it
                        // stays constant while the others alternate.
                        const bool alphaChannel = (ch == 2 && c == 1) || c == 3;
                        row[static_cast<std::size_t>(x) * ch + c] =
                            alphaChannel ? s.alpha : ((x + y) % 2 == 0 ? 255 : 0);
                    }
            } else if (s.fill == Fill::Gradient) {
                if (s.depth == 8) {
                    for (int x = 0; x < s.width; ++x)
                        for (int c = 0; c < ch; ++c)
                            row[static_cast<std::size_t>(x) * ch + c] =
                                gradient(s, x, y, ch == 2 && c == 1 ? 3 : c);
                } else if (s.depth == 16) {
                    for (int x = 0; x < s.width; ++x)
                        for (int c = 0; c < ch; ++c) {
                            const unsigned char v = gradient(s, x, y, ch == 2 && c == 1 ? 3 : c);
                            // The same byte twice makes v * 257, which stretches 8 bits over the
                            // 16-bit range: 255 becomes 65535.
                            row[(static_cast<std::size_t>(x) * ch + c) * 2] = v;
                            row[(static_cast<std::size_t>(x) * ch + c) * 2 + 1] = v;
                        }
                }
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string makePng(int w, int h, std::uint8_t alpha) {
    PngSpec s;
    s.width = w;
    s.height = h;
    s.alpha = alpha;
    return makePng(s);
}

std::string makeJpeg(const JpegSpec& s) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The standard handler ends the program on a fatal error, so no error checks follow.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // With a null buffer the library allocates and grows its own, which the caller has to free.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(s.width);
    c.image_height = static_cast<JDIMENSION>(s.height);
    c.input_components = s.grey ? 1 : 3;
    c.in_color_space = s.grey ? JCS_GRAYSCALE : JCS_RGB;
    // Needs the input colour space set above, and comes before the settings below because it would
    // overwrite them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, s.quality, TRUE);
    // The defaults store colour at half size in both directions; factors of 1 keep it at full
    // resolution.
    if (s.fullChroma && !s.grey)
        for (int i = 0; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    c.arith_code = s.arithmetic ? TRUE : FALSE;
    c.restart_in_rows = s.restartRows;
    // Declared outside the branch because the compressor keeps a pointer to its data until the
    // end.
    std::vector<jpeg_scan_info> script;
    if (s.oneScanPerCoefficient) {
        // The DC of every component, then each AC coefficient of each component alone.
        jpeg_scan_info dc{};
        dc.comps_in_scan = c.num_components;
        for (int i = 0; i < c.num_components; ++i) dc.component_index[i] = i;
        script.push_back(dc);
        // The first component gets one scan for each of its 63 AC coefficients. The others step by
        // 21, giving the bands 1-21, 22-42 and 43-63. With colour that makes 1 + 63 + 3 + 3 = 70
        // scans, with grey 64.
        for (int comp = 0; comp < c.num_components; ++comp)
            for (int k = 1; k < 64; k += comp == 0 ? 1 : 21) {
                jpeg_scan_info ac{};
                ac.comps_in_scan = 1;
                ac.component_index[0] = comp;
                ac.Ss = k;
                ac.Se = comp == 0 ? k : std::min(63, k + 20);
                script.push_back(ac);
            }
        // Taken after the last push_back, since growing the vector may move its data.
        c.scan_info = script.data();
        c.num_scans = static_cast<int>(script.size());
    } else if (s.progressive) {
        jpeg_simple_progression(&c);
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(s.width) * c.input_components, 0);
    // The library advances next_scanline with each row written, so it also serves as y in the
    // gradient.
    while (c.next_scanline < c.image_height) {
        // Other fills leave the row at zero, which is black. Colour pictures ramp green from top
        // to bottom, grey ones ramp from left to right.
        if (s.fill == Fill::Gradient) {
            for (int x = 0; x < s.width; ++x) {
                if (s.grey) {
                    row[static_cast<std::size_t>(x)] = static_cast<unsigned char>(x * 255 / std::max(1, s.width - 1));
                    continue;
                }
                row[static_cast<std::size_t>(x) * 3 + 0] = 200;
                row[static_cast<std::size_t>(x) * 3 + 1] =
                    static_cast<unsigned char>(c.next_scanline * 255 / std::max(1, s.height - 1));
                row[static_cast<std::size_t>(x) * 3 + 2] = 30;
            }
        }
        unsigned char* rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    // The buffer's address and size are final only after jpeg_finish_compress.
    std::string out(reinterpret_cast<const char*>(mem), size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

std::string makeJpeg(int w, int h) {
    JpegSpec s;
    s.width = w;
    s.height = h;
    return makeJpeg(s);
}

// Returns 33 bytes: the signature (8), length (4), type (4), header data (13) and checksum (4). A
// reader finds valid dimensions and then no pixel data.
std::string pngHeaderOnly(std::uint32_t w, std::uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr = "IHDR";
    put32(ihdr, w);
    put32(ihdr, h);
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
    // The length counts only the 13 data bytes (4 + 4 + 5), while the checksum below also covers
    // the type.
    put32(s, 13);
    s += ihdr;
    put32(s, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size()))));
    return s;
}

// HostileFeed picks files by index and expects exactly twenty-six: the first eighteen go to
// section cards, the rest to the fixed paths. Adding, removing or moving an entry changes that.
std::vector<HostilePicture> hostilePictures() {
    using K = PngSpec::Kind;
    // All-zero rows at the highest compression make small files that unpack to a lot: 4896 x 4896
    // RGBA at 16 bits is 191,766,528 bytes of pixels.
    auto png = [](int w, int h, K kind, int depth, bool interlaced, Fill fill = Fill::Zeros) {
        PngSpec s;
        s.width = w;
        s.height = h;
        s.kind = kind;
        s.depth = depth;
        s.interlaced = interlaced;
        s.fill = fill;
        s.compression = 9;
        return makePng(s);
    };
    auto jpeg = [](int w, int h, bool progressive, bool fullChroma, bool grey = false) {
        JpegSpec s;
        s.width = w;
        s.height = h;
        s.progressive = progressive;
        s.fullChroma = fullChroma;
        s.grey = grey;
        s.fill = Fill::Zeros;
        s.quality = 75;
        return makeJpeg(s);
    };
    std::vector<HostilePicture> v;
    // The sizes crowd around 24,000,000 pixels: 4896 x 4896 is 23,970,816, 8192 x 2929 is
    // 23,994,368 and 6000 x 4000 is exactly that.
    v.push_back({"png-rgb-4896", png(4896, 4896, K::Rgb, 8, false)});
    v.push_back({"png-rgba-4896", png(4896, 4896, K::Rgba, 8, false)});
    v.push_back({"png-rgba16-4896", png(4896, 4896, K::Rgba, 16, false)});
    v.push_back({"png-rgb-8192x2929", png(8192, 2929, K::Rgb, 8, false)});
    v.push_back({"png-grey-2929x8192", png(2929, 8192, K::Grey, 8, false)});
    v.push_back({"png-rgb-interlaced-4896", png(4896, 4896, K::Rgb, 8, true)});
    v.push_back({"png-rgba16-interlaced-4896", png(4896, 4896, K::Rgba, 16, true)});
    v.push_back({"png-palette1-4896", png(4896, 4896, K::Palette, 1, false)});
    v.push_back({"png-greyalpha-6000x4000", png(6000, 4000, K::GreyAlpha, 8, false)});
    v.push_back({"png-gradient-4000x6000", png(4000, 6000, K::Rgb, 8, false, Fill::Gradient)});
    v.push_back({"png-grey1-interlaced-8192x2929", png(8192, 2929, K::Grey, 1, true)});
    // One pixel past 8192 on a side but few pixels in all; the next entry has shorter sides but
    // 25,000,000 pixels.
    v.push_back({"png-rgb-8193x100-over-side", png(8193, 100, K::Rgb, 8, false)});
    v.push_back({"png-rgb-5000x5000-over-pixels", png(5000, 5000, K::Rgb, 8, false)});
    v.push_back({"jpeg-progressive-4896", jpeg(4896, 4896, true, false)});
    v.push_back({"jpeg-progressive-444-4896", jpeg(4896, 4896, true, true)});
    v.push_back({"jpeg-progressive-grey-4896", jpeg(4896, 4896, true, false, true)});
    v.push_back({"jpeg-baseline-8192x2929", jpeg(8192, 2929, false, false)});
    v.push_back({"jpeg-baseline-444-2929x8192", jpeg(2929, 8192, false, true)});
    v.push_back({"jpeg-progressive-444-8192x2929", jpeg(8192, 2929, true, true)});
    v.push_back({"jpeg-progressive-6000x4000", jpeg(6000, 4000, true, false)});
    v.push_back({"jpeg-baseline-4000x6000", jpeg(4000, 6000, false, false)});
    {
        JpegSpec s;
        s.width = s.height = 4896;
        s.oneScanPerCoefficient = true;
        s.fill = Fill::Zeros;
        v.push_back({"jpeg-scan-per-coefficient-4896", makeJpeg(s)});
        // The spec is reused, so each option is switched off before the next file is made.
        s.oneScanPerCoefficient = false;
        s.progressive = true;
        s.arithmetic = true;
        v.push_back({"jpeg-arithmetic-progressive-4896", makeJpeg(s)});
        s.arithmetic = false;
        s.progressive = false;
        s.restartRows = 1;
        v.push_back({"jpeg-restart-every-row-4896", makeJpeg(s)});
    }
    {
        std::string cut = jpeg(4896, 4896, true, true);
        // Multiplies before dividing, since 2 / 3 alone would be 0 in integers. The start of the
        // file survives and the later scans are lost.
        cut.resize(cut.size() * 2 / 3);
        v.push_back({"jpeg-progressive-444-cut-4896", cut});
    }
    // Has 23,989,104 pixels, so it stays below 24,000,000 and only its width stands out.
    v.push_back({"jpeg-progressive-8193x2928-over-side", jpeg(8193, 2928, true, false)});
    return v;
}

}  // namespace test_pictures
