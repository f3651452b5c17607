#include "platform/render/picture_cache.h"

#include <algorithm>

namespace platform::render {

namespace {

bool validPicture(const Picture& p) {
    // Surplus pixels are accepted but too few are not, since Cairo reads height rows of width
    // pixels straight from the vector.
    return p.width > 0 && p.height > 0 && p.width <= 16384 && p.height <= 16384 &&
           p.pixels.size() >= static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
}

std::uint32_t packColor(Color c) {
    return (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) | (std::uint32_t{c.b} << 8) | c.a;
}

// Premultiplied pixels times a colour, channel by channel, as tinted images look.
void tintSurface(cairo_surface_t* s, Color tint) {
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = row[x];
            // Premultiplied: every channel also carries the tint's alpha; it stays <= alpha.
            std::uint32_t a = (p >> 24) * tint.a / 255;
            // An opaque white pixel under a tint with r and a both 128 gets 255 * 128 / 255 = 128,
            // then 128 * 128 / 255 = 64, beside an alpha of 128.
            std::uint32_t r = ((p >> 16) & 0xff) * tint.r / 255 * tint.a / 255;
            std::uint32_t g = ((p >> 8) & 0xff) * tint.g / 255 * tint.a / 255;
            std::uint32_t b = (p & 0xff) * tint.b / 255 * tint.a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);
}

}  // namespace

cairo_surface_t* wrapPicture(const Picture& p) {
    // Cairo never writes to a source surface; the const_cast only satisfies its API.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(p.pixels.data()));
    return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, p.width, p.height, p.width * 4);
}

PictureCache::PictureCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

PictureCache::~PictureCache() {
    for (auto& e : entries_) cairo_surface_destroy(e.surface);
}

cairo_surface_t* PictureCache::scaled(const PicturePtr& picture, int w, int h, Color tint) {
    if (!picture || !validPicture(*picture) || w <= 0 || h <= 0 || w > 16384 || h > 16384) return nullptr;
    Key key{picture.get(), w, h, packColor(tint)};
    if (auto it = index_.find(key); it != index_.end()) {
        Entry& e = *it->second;
        if (!e.owner.expired()) {
            entries_.splice(entries_.begin(), entries_, it->second);
            return e.surface;
        }
        bytes_ -= e.bytes;
        cairo_surface_destroy(e.surface);
        entries_.erase(it->second);
        index_.erase(it);
    }
    ++misses_;
    cairo_surface_t* src = wrapPicture(*picture);
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(dst);
    cairo_scale(cr, static_cast<double>(w) / picture->width, static_cast<double>(h) / picture->height);
    cairo_set_source_surface(cr, src, 0, 0);
    // GOOD filters with a box when shrinking a lot, so thumbnails do not alias.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(src);
    if (packColor(tint) != 0xffffffffu) tintSurface(dst, tint);

    std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(dst)) * h;
    dropExpired();
    evictTo(budget_ > bytes ? budget_ - bytes : 0);
    entries_.push_front({key, picture, dst, bytes});
    index_[key] = entries_.begin();
    bytes_ += bytes;
    return dst;
}

// Copies of pictures nobody holds any more (a reopened scene's, say) are never drawn
// again; left to the budget they kept up to its whole size alive.
void PictureCache::dropExpired() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->owner.expired()) {
            ++it;
            continue;
        }
        bytes_ -= it->bytes;
        cairo_surface_destroy(it->surface);
        index_.erase(it->key);
        it = entries_.erase(it);
    }
}

void PictureCache::evictTo(std::size_t budget) {
    while (bytes_ > budget && !entries_.empty()) {
        auto& last = entries_.back();
        bytes_ -= last.bytes;
        cairo_surface_destroy(last.surface);
        // The key lives inside the list node, so the map entry goes before the node is popped.
        index_.erase(last.key);
        entries_.pop_back();
    }
}

}  // namespace platform::render
