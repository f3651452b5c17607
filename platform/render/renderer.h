#pragma once
// Draws a scene into an ARGB32 image in memory: the window shows it, headless runs and
// tests save it. Nothing is drawn when neither the scene nor the output size changed.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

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

    // Redraws when the scene, its revision or the output size changed; false otherwise.
    bool render(const Scene& scene);
    // The same for a bare tree; `revision` says whether it changed since the last call.
    bool render(const Node& root, std::uint64_t revision);
    // Forces the next render to draw (a scene switch, a font change).
    void invalidate() { valid_ = false; }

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
    int width_ = 0, height_ = 0;
    cairo_surface_t* surface_ = nullptr;
    TextCache texts_;
    PictureCache pictures_;
    Painter painter_{texts_, pictures_};
    LayoutResult layout_;
    bool valid_ = false;
    bool transparentCanvas_ = false;
    const void* lastRoot_ = nullptr;
    std::uint64_t lastRevision_ = 0;
};

// Where the canvas lands in an output of w x h pixels: as large as fits, centred.
Rect letterbox(int w, int h);

// Output size for a window of the given width that keeps the canvas aspect.
inline int portraitHeightFor(int width) { return static_cast<int>(width * kCanvas.h / kCanvas.w); }

}  // namespace platform::render
