#pragma once
// Draws a scene into an ARGB32 image in memory: the window shows it, headless runs and
// tests save it. The image is kept between frames: a frame repaints only the rects where
// something visible changed (a node's old and new place, its text, picture, colour,
// opacity, clipping), and the whole image only when the output size changed.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/layout.h"
#include "platform/render/painter.h"
#include "platform/render/picture_cache.h"
#include "platform/render/text_cache.h"

namespace platform {
class Node;
class Scene;
}  // namespace platform

namespace platform::render {

class Renderer {
public:
    Renderer(int width = 540, int height = 960);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void setOutputSize(int w, int h);
    int width() const { return width_; }
    int height() const { return height_; }

    // Brings the image up to date with the scene; true when any pixel may have changed.
    bool render(const Scene& scene);
    // The same for a bare tree; `revision` says whether it changed since the last call.
    bool render(const Node& root, std::uint64_t revision);
    // Whether render() has anything to look at: another tree, a moved revision, a new
    // size. The frame loop asks before it spends a frame on drawing.
    bool needsFrame(const Scene& scene) const;
    bool needsFrame(const Node& root, std::uint64_t revision) const;
    // Forces the next render to repaint everything (a font change, a test's reference).
    void invalidate() { valid_ = false; }

    // What the last render did, for tests and benchmarks.
    struct FrameStats {
        bool drawn = false;      // anything repainted at all
        bool full = false;       // the whole image
        int rects = 0;           // rects repainted
        std::int64_t pixels = 0; // output pixels inside them
        int painted = 0;         // nodes whose components were drawn
        std::int64_t moved = 0;  // output pixels moved along with a scroll, not painted
        int laidOut = 0;         // nodes in the layout
        int placed = 0;          // of those, laid out afresh (the rest kept their place)
        int compared = 0;        // nodes whose look was worked out again
        int firstRow = 0, endRow = 0;  // output rows [first, end) that may differ from before
    };
    const FrameStats& lastFrame() const { return stats_; }

    // The last frame: premultiplied ARGB32 rows, native endian (SDL's ARGB8888).
    const std::uint8_t* pixels() const;
    int stride() const;
    bool writePng(const std::string& path) const;

    // Where the canvas sits in the output (letterboxed to keep its aspect), and the
    // mapping of output pixels to canvas coordinates for pointer input.
    Rect viewport() const;
    Vec2 toCanvas(Vec2 outputPixel) const;
    Vec2 toOutput(Vec2 canvasPoint) const;

    // The layout of the last drawn frame, shared with hit testing and tools.
    const LayoutResult& layout() const { return layout_; }

    void setDefaultFont(std::string family);
    // Leaves the canvas transparent in place of white, for a 3D view composed beneath.
    void setTransparentCanvas(bool on) {
        if (on != transparentCanvas_) valid_ = false;
        transparentCanvas_ = on;
    }
    TextCache& texts() { return texts_; }
    PictureCache& pictures() { return pictures_; }

private:
    // What a node looked like when last drawn: a digest of everything its pixels depend
    // on, and where they went.
    struct Drawn {
        const Node* node = nullptr;
        int parent = -1;                      // index in the same frame's list
        std::uint64_t look = 0;               // exact
        std::uint64_t near = 0;               // position rounded, to follow a scroll
        Rect bounds;                          // the layout's bounds
        Rect ink;                             // what its components cover, unclipped
        Rect extent;                          // `ink` inside its viewport; empty: nothing drawn
        std::weak_ptr<const Picture> picture; // a freed picture's address may come back
        double alpha = 1;                     // opacity from the groups down to it
        bool hidden = false;                  // under a group too faint to draw
    };
    struct PixelRect {
        int x0, y0, x1, y1;
    };
    // A scroll view whose content moved by whole output pixels since the last frame:
    // what was drawn inside it can be moved along instead of painted again. Several
    // such views with pixels apart move in the same frame.
    struct Scroll {
        int view = -1, content = -1;   // layout indices
        int oldContent = -1;           // index in drawn_
        Vec2 delta{};                  // canvas units
        int dx = 0, dy = 0;            // output pixels
        PixelRect inner{}, outer{};    // whole pixels inside the viewport, and all it touches
        bool edges = false;            // the partly covered rows or columns along the move move too
    };
    struct Frame {
        std::vector<Drawn> drawn;
        std::vector<Rect> reach;
        std::vector<double> alpha;
        std::vector<int> inContent;         // inside the content of scroll N-1 (0: of none)
        std::vector<std::uint64_t> shifted; // look as it was before the move
        int compared = 0;
    };
    std::vector<Scroll> findScrolls() const;
    void snapshot(Frame& f, const std::vector<Scroll>& scrolls);
    bool canMove(const Frame& f, const Scroll& scroll, std::vector<Rect>& spots) const;
    bool edgesMove(const Frame& f, const Scroll& scroll, bool hasSpots) const;
    std::vector<PixelRect> changedRects(const Frame& f, const std::vector<Scroll>& scrolls, const std::vector<char>& moves);
    void movePixels(const Scroll& scroll, std::vector<PixelRect>& dirty);
    void paint(const std::vector<PixelRect>* rects, const std::vector<Rect>& reach);
    static void disjoin(std::vector<PixelRect>& rects);
    void addDirty(std::vector<PixelRect>& out, const Rect& canvasRect) const;
    PixelRect toPixels(const Rect& canvasRect, bool inward) const;

    int width_ = 0, height_ = 0;
    cairo_surface_t* surface_ = nullptr;
    TextCache texts_;
    PictureCache pictures_;
    Painter painter_{texts_, pictures_};
    LayoutResult layout_;
    bool valid_ = false;
    bool transparentCanvas_ = false;
    FrameStats stats_;
    // What the last frame drew, node by node in the order of its layout (kept in
    // `previous_` while the next frame is worked out).
    std::vector<Drawn> drawn_;
    LayoutResult previous_;
    int drawnAt(const Node* n) const { return drawn_.empty() ? -1 : previous_.indexOf(n); }
    const void* lastRoot_ = nullptr;
    std::uint64_t lastRevision_ = 0;
};

// Where the canvas lands in an output of w x h pixels: as large as fits, centred.
Rect letterbox(int w, int h);

// Output size for a window of the given width that keeps the canvas aspect.
inline int portraitHeightFor(int width) { return static_cast<int>(width * kCanvas.h / kCanvas.w); }

}  // namespace platform::render
