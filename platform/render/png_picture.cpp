/*
 * Carries pictures between files, Cairo surfaces and memory. Loading reads the whole file and
 * passes its bytes to the decoder, saving wraps the existing pixels for Cairo to encode, and a
 * surface can also be copied into a new picture that owns its pixels.
 */
#include "platform/render/png_picture.h"

#include <cairo.h>

#include <cstring>
#include <fstream>
#include <string>

#include <spdlog/spdlog.h>

#include "platform/pictures/decode.h"
#include "platform/render/picture_cache.h"

namespace platform::render {

PicturePtr loadPng(const std::filesystem::path& path) {
    // Asset files go through the same decoder and limits as downloaded pictures.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        spdlog::warn("picture {} could not be read", path.string());
        return nullptr;
    }
    // The extra parentheses round the first argument keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto decoded = pictures::decode(bytes);
    if (!decoded) spdlog::warn("picture {} could not be read: {}", path.string(), decoded.error);
    return decoded.picture;
}

PicturePtr pictureFromSurface(cairo_surface_t* argb) {
    // Finishes pending drawing, so the memory read below holds the current pixels.
    cairo_surface_flush(argb);
    const int w = cairo_image_surface_get_width(argb);
    const int h = cairo_image_surface_get_height(argb);
    auto pic = std::make_shared<Picture>();
    pic->width = w;
    pic->height = h;
    pic->pixels.resize(static_cast<std::size_t>(w) * h);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    int stride = cairo_image_surface_get_stride(argb);
    // Source rows start stride bytes apart but picture rows are packed w pixels apart, so each row
    // is copied separately.
    for (int y = 0; y < h; ++y)
        std::memcpy(pic->pixels.data() + static_cast<std::size_t>(y) * w, data + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<std::size_t>(w) * 4);
    return pic;
}

bool savePng(const Picture& picture, const std::filesystem::path& path) {
    // Checked here because wrapPicture trusts the stated size and Cairo would read past a short
    // pixel vector.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() < static_cast<std::size_t>(picture.width) * picture.height)
        return false;
    cairo_surface_t* s = wrapPicture(picture);
    cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
    // Releases only the wrapper; the pixels still belong to the picture.
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        spdlog::error("picture could not be written to {}: {}", path.string(), cairo_status_to_string(st));
        return false;
    }
    return true;
}

}  // namespace platform::render
