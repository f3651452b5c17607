#include "platform/render/png_picture.h"

#include <cairo.h>

#include <cstring>

#include <spdlog/spdlog.h>

#include "platform/render/picture_cache.h"

namespace platform::render {

PicturePtr loadPng(const std::filesystem::path& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        spdlog::warn("picture {} could not be read: {}", path.string(), cairo_status_to_string(cairo_surface_status(s)));
        cairo_surface_destroy(s);
        return nullptr;
    }
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
        spdlog::warn("picture {} has unsupported size {}x{}", path.string(), w, h);
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Cairo reads into ARGB32 (or RGB24 for opaque files, the same bytes with a full alpha
    // byte once forced), premultiplied: the picture's own layout.
    cairo_surface_t* argb = s;
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(argb);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    auto pic = pictureFromSurface(argb);
    cairo_surface_destroy(argb);
    return pic;
}

PicturePtr pictureFromSurface(cairo_surface_t* argb) {
    cairo_surface_flush(argb);
    const int w = cairo_image_surface_get_width(argb);
    const int h = cairo_image_surface_get_height(argb);
    auto pic = std::make_shared<Picture>();
    pic->width = w;
    pic->height = h;
    pic->pixels.resize(static_cast<std::size_t>(w) * h);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    int stride = cairo_image_surface_get_stride(argb);
    for (int y = 0; y < h; ++y)
        std::memcpy(pic->pixels.data() + static_cast<std::size_t>(y) * w, data + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<std::size_t>(w) * 4);
    return pic;
}

bool savePng(const Picture& picture, const std::filesystem::path& path) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() < static_cast<std::size_t>(picture.width) * picture.height)
        return false;
    cairo_surface_t* s = wrapPicture(picture);
    cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        spdlog::error("picture could not be written to {}: {}", path.string(), cairo_status_to_string(st));
        return false;
    }
    return true;
}

}  // namespace platform::render
