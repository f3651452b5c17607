/*
 * Draws small synthetic scenes into an in-memory RGB buffer and compresses them to JPEG or PNG
 * bytes held in a std::string. The drawing primitives all end in Canvas::put, which clips, so
 * shapes may hang over the edges. drawLandmark takes colours and proportions from a hash of its
 * variant and paints back to front, so the same size and variant give the same pixels. Both
 * encoders walk pixels() row by row and rely on its tightly packed three bytes per pixel.
 */
#include "seed/picture.h"

#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace shop::seed {

// c is the spread between the strongest and weakest channel, x the middle channel's share and m
// the amount added to all three. For (45, 0.7, 1.0), c = 0.7, x = 0.525 and m = 0.3, which gives
// red 255 and green 210.
Rgb fromHsv(double h, double s, double v) {
    // drawLandmark adds offsets to its hue, so 359 + 200 arrives as 559 and wraps to 199.
    h = std::fmod(h, 360.0);
    double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    if (h < 60) { r = c; g = x; }
    else if (h < 120) { r = x; g = c; }
    else if (h < 180) { g = c; b = x; }
    else if (h < 240) { g = x; b = c; }
    else if (h < 300) { r = x; b = c; }
    else { r = c; b = x; }
    auto to8 = [&](double u) { return static_cast<std::uint8_t>(std::lround((u + m) * 255)); };
    return {to8(r), to8(g), to8(b)};
}

Canvas::Canvas(int width, int height) : w_(width), h_(height), px_(static_cast<std::size_t>(width) * height * 3, 0) {}

void Canvas::put(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    // Rows follow each other from the top: at width 16, pixel (2, 1) starts at byte (16 + 2) * 3 =
    // 54.
    auto i = (static_cast<std::size_t>(y) * w_ + x) * 3;
    px_[i] = c.r;
    px_[i + 1] = c.g;
    px_[i + 2] = c.b;
}

void Canvas::verticalGradient(Rgb top, Rgb bottom) {
    for (int y = 0; y < h_; ++y) {
        // Dividing by h_ - 1 makes the last row exactly the bottom colour; a one-row canvas takes
        // the top colour instead of dividing by zero.
        double t = h_ > 1 ? static_cast<double>(y) / (h_ - 1) : 0;
        Rgb c{static_cast<std::uint8_t>(top.r + (bottom.r - top.r) * t), static_cast<std::uint8_t>(top.g + (bottom.g - top.g) * t),
              static_cast<std::uint8_t>(top.b + (bottom.b - top.b) * t)};
        for (int x = 0; x < w_; ++x) put(x, y, c);
    }
}

// x1 and y1 are excluded, so a wall that ends at the ground line leaves that row to the ground.
void Canvas::rect(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) put(x, y, c);
}

void Canvas::disc(int cx, int cy, int radius, Rgb c) {
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) put(x, y, c);
}

void Canvas::dome(int cx, int baseY, int radius, Rgb c) {
    for (int y = baseY - radius; y <= baseY; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if ((x - cx) * (x - cx) + (y - baseY) * (y - baseY) <= radius * radius) put(x, y, c);
}

void Canvas::spire(int cx, int apexY, int baseY, int w, Rgb c) {
    for (int y = apexY; y <= baseY; ++y) {
        // The half-width grows from 0 at the apex to w / 2 at the base. With both on one row, t =
        // 1 draws the full base and avoids 0 / 0.
        double t = baseY == apexY ? 1 : static_cast<double>(y - apexY) / (baseY - apexY);
        int half = static_cast<int>(w * t / 2);
        for (int x = cx - half; x <= cx + half; ++x) put(x, y, c);
    }
}

Canvas drawLandmark(int width, int height, std::uint32_t variant) {
    Canvas c(width, height);
    // A cheap integer hash so that consecutive variants spread over the hue circle.
    std::uint32_t h = variant * 2654435761u;
    // Variants 1, 2 and 3 give hues 169, 203 and 13.
    double hue = (h >> 8) % 360;
    c.verticalGradient(fromHsv(hue, 0.45, 0.95), fromHsv(hue + 40, 0.65, 0.55));
    int unit = std::min(width, height);
    c.disc(width * (2 + static_cast<int>(h % 6)) / 10, height / 5, unit / 12, fromHsv(45, 0.7, 1.0));
    int ground = height * 4 / 5;
    c.rect(0, ground, width, height, fromHsv(hue + 180, 0.35, 0.45));
    Rgb wall = fromHsv(hue + 200, 0.55, 0.8), accent = fromHsv(hue + 160, 0.7, 0.6);
    int bw = width * (4 + static_cast<int>((h >> 4) % 3)) / 10, bh = height * (2 + static_cast<int>((h >> 6) % 2)) / 10;
    int bx = (width - bw) / 2;
    c.rect(bx, ground - bh, bx + bw, ground, wall);
    c.dome(width / 2, ground - bh, bw / (3 + static_cast<int>((h >> 9) % 2)), accent);
    int towers = 1 + static_cast<int>((h >> 12) % 3);
    for (int t = 0; t < towers; ++t) {
        // Towers come in mirrored pairs; each further pair stands unit / 14 farther out and 4% of
        // unit taller.
        int off = bw / 2 + unit / 20 + t * unit / 14;
        for (int side : {-1, 1}) {
            int tx = width / 2 + side * off;
            int top = ground - bh - unit * (15 + t * 4) / 100;
            c.rect(tx - unit / 60 - 2, top, tx + unit / 60 + 2, ground, wall);
            c.spire(tx, top - unit / 12, top, unit / 25 + 4, accent);
        }
    }
    // Door.
    c.rect(width / 2 - unit / 24, ground - bh / 2, width / 2 + unit / 24, ground, fromHsv(hue + 20, 0.6, 0.3));
    return c;
}

std::string encodeJpeg(const Canvas& c, int quality) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // libjpeg allocates this buffer and may replace it while it grows, so buf and size are final
    // only after jpeg_finish_compress. Destroying the compressor does not release it, hence the
    // free below.
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buf, &size);
    cinfo.image_width = static_cast<JDIMENSION>(c.width());
    cinfo.image_height = static_cast<JDIMENSION>(c.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality call then replaces
    // the default tables.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const auto& px = c.pixels();
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&px[static_cast<std::size_t>(cinfo.next_scanline) * c.width() * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buf), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buf);
    return out;
}

std::string encodePng(const Canvas& c) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) throw std::runtime_error("png_create_write_struct failed");
    png_infop info = png_create_info_struct(png);
    std::string out;
    // libpng reports errors by jumping back to this setjmp, so a failure in any later png_ call
    // lands here, frees both structs and becomes an exception.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t len) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), len);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(c.width()), static_cast<png_uint_32>(c.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const auto& px = c.pixels();
    for (int y = 0; y < c.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(&px[static_cast<std::size_t>(y) * c.width() * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace shop::seed
