/*
 * Stores a picture as a PNG file in an album folder below a root folder. A save checks the
 * permission, the root, the names and the extension before it touches the disk, then settles on a
 * file name and encodes. The returned permission does not tell whether a file was written: a
 * failed save can also return Granted. The last file is cleared at the start of each save and set
 * only on success, so that is what to ask.
 */
#include "platform/gallery/gallery_saver.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include <spdlog/spdlog.h>

namespace platform::gallery {

namespace {

// A name is one folder or file inside the gallery, never a path out of it.
bool plainName(const std::string& s) {
    // A zero byte is refused because C file functions would take it as the end of the name.
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos && s.find('\0') == std::string::npos;
}

std::string replaceFirst(std::string s, const std::string& what, const std::string& with) {
    auto at = s.find(what);
    if (at != std::string::npos) s.replace(at, what.size(), with);
    return s;
}

}  // namespace

const char* permissionName(Permission p) {
    switch (p) {
        case Permission::Denied: return "Denied";
        case Permission::Granted: return "Granted";
        case Permission::ShouldAsk: return "ShouldAsk";
    }
    return "Denied";
}

bool writeRgbPng(const gfx::RgbImage& pic, const std::filesystem::path& file) {
    // The row loop trusts this check: a 2 x 2 picture needs 12 bytes, and with fewer it would read
    // past the end. Extra bytes are ignored.
    if (pic.width <= 0 || pic.height <= 0 || pic.rgb.size() < std::size_t(pic.width) * pic.height * 3) return false;
    // Made before setjmp below, so the file is also closed when libpng jumps back on an error.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (!f) {
        spdlog::error("gallery: cannot write {}", file.string());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // libpng reports errors by jumping back to this point with a nonzero result, so it must be set
    // before the writing calls that follow.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        spdlog::error("gallery: PNG encoding of {} failed", file.string());
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, std::uint32_t(pic.width), std::uint32_t(pic.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A low zlib level favours speed over file size; PNG is lossless, so the pixels are the same
    // at each level.
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (int y = 0; y < pic.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&pic.rgb[std::size_t(y) * pic.width * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

GallerySaver::GallerySaver(std::filesystem::path root) : root_(std::move(root)) {}

Permission GallerySaver::savePicture(const gfx::RgbImage& picture, const std::string& album,
                                     const std::string& fileName) {
    lastFile_.clear();
    if (permission_ != Permission::Granted) return permission_;
    if (root_.empty()) {
        spdlog::error("gallery: no pictures folder");
        return permission_;
    }
    if (!plainName(album) || !plainName(fileName)) {
        spdlog::error("gallery: refused album \"{}\" / file \"{}\"", album, fileName);
        return permission_;
    }
    auto ext = std::filesystem::path(fileName).extension().string();
    // Only these two spellings pass; "a.Png" is refused.
    if (ext != ".png" && ext != ".PNG") {
        spdlog::error("gallery: no encoder for \"{}\" files", ext);
        return permission_;
    }
    auto dir = root_ / album;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        spdlog::error("gallery: cannot make the album folder {}: {}", dir.string(), ec.message());
        return permission_;
    }
    std::filesystem::path file;
    if (fileName.find("{0}") == std::string::npos) {
        // A name without the placeholder is used as it is, and a file already there is
        // overwritten.
        file = dir / fileName;
    } else {
        // If numbers 1 to 99999 are all taken, file stays empty and nothing is saved.
        for (int n = 1; n < 100000; ++n) {
            // With "pic1.png" present, "pic{0}.png" becomes "pic2.png". Only the first "{0}" is
            // replaced.
            auto candidate = dir / replaceFirst(fileName, "{0}", std::to_string(n));
            if (!std::filesystem::exists(candidate, ec)) {
                file = candidate;
                break;
            }
        }
    }
    if (file.empty()) return permission_;
    if (writeRgbPng(picture, file)) lastFile_ = file;
    return permission_;
}

}  // namespace platform::gallery
