#pragma once
// Pictures scaled (and tinted) to the size they are drawn at, so a frame blits them
// instead of filtering every time. Entries remember their picture weakly: a freed picture
// whose address is reused never matches an old entry.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <tuple>

#include "platform/scene/geometry.h"
#include "platform/pictures/picture.h"

namespace platform::render {

class PictureCache {
public:
    explicit PictureCache(std::size_t budgetBytes = 96u << 20);
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // `picture` at w x h output pixels, multiplied by `tint`; null for an empty picture.
    // Owned by the cache, valid until the next call.
    cairo_surface_t* scaled(const PicturePtr& picture, int w, int h, Color tint);

    std::size_t bytes() const { return bytes_; }
    std::size_t misses() const { return misses_; }

private:
    using Key = std::tuple<const Picture*, int, int, std::uint32_t>;
    struct Entry {
        Key key;
        std::weak_ptr<const Picture> owner;
        cairo_surface_t* surface;
        std::size_t bytes;
    };
    void evictTo(std::size_t budget);
    void dropExpired();

    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::size_t misses_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::map<Key, std::list<Entry>::iterator> index_;
};

// Wraps a picture's pixels as a Cairo surface without copying; the picture must outlive it.
cairo_surface_t* wrapPicture(const Picture& p);

}  // namespace platform::render
