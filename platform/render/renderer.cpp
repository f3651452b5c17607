#include "platform/render/renderer.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace platform::render {

namespace {
constexpr int kMaxSide = 8192;
}

Renderer::Renderer(int width, int height) { setOutputSize(width, height); }

Renderer::~Renderer() {
    if (surface_) cairo_surface_destroy(surface_);
}

void Renderer::setOutputSize(int w, int h) {
    w = std::clamp(w, 1, kMaxSide);
    h = std::clamp(h, 1, kMaxSide);
    if (surface_ && w == width_ && h == height_) return;
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    width_ = w;
    height_ = h;
    valid_ = false;
}

void Renderer::setDefaultFont(std::string family) {
    painter_.setDefaultFont(std::move(family));
    valid_ = false;
}

Rect letterbox(int width, int height) {
    float s = std::min(width / kCanvas.w, height / kCanvas.h);
    float w = kCanvas.w * s, h = kCanvas.h * s;
    return {(width - w) / 2, (height - h) / 2, w, h};
}

Rect Renderer::viewport() const { return letterbox(width_, height_); }

Vec2 Renderer::toCanvas(Vec2 px) const {
    Rect v = viewport();
    return {(px.x - v.x) * kCanvas.w / v.w, (px.y - v.y) * kCanvas.h / v.h};
}

Vec2 Renderer::toOutput(Vec2 c) const {
    Rect v = viewport();
    return {v.x + c.x * v.w / kCanvas.w, v.y + c.y * v.h / kCanvas.h};
}

bool Renderer::render(const Scene& scene) { return render(scene.root(), scene.revision()); }

bool Renderer::render(const Node& root, std::uint64_t revision) {
    if (valid_ && lastRoot_ == &root && lastRevision_ == revision) return false;
    layout_ = computeLayout(root);

    cairo_t* cr = cairo_create(surface_);
    // Letterbox bars black, the canvas white under whatever the scene draws.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    Rect v = viewport();
    cairo_rectangle(cr, v.x, v.y, v.w, v.h);
    cairo_clip(cr);
    if (transparentCanvas_) cairo_set_source_rgba(cr, 0, 0, 0, 0);
    else cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_translate(cr, v.x, v.y);
    cairo_scale(cr, v.w / kCanvas.w, v.h / kCanvas.h);
    painter_.paint(cr, layout_);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        spdlog::warn("render: drawing failed: {}", cairo_status_to_string(cairo_status(cr)));
    cairo_destroy(cr);
    cairo_surface_flush(surface_);

    valid_ = true;
    lastRoot_ = &root;
    lastRevision_ = revision;
    return true;
}

const std::uint8_t* Renderer::pixels() const { return cairo_image_surface_get_data(surface_); }

int Renderer::stride() const { return cairo_image_surface_get_stride(surface_); }

bool Renderer::writePng(const std::string& path) const {
    cairo_status_t st = cairo_surface_write_to_png(surface_, path.c_str());
    if (st != CAIRO_STATUS_SUCCESS) {
        spdlog::error("render: could not write screenshot {}: {}", path, cairo_status_to_string(st));
        return false;
    }
    return true;
}

}  // namespace platform::render
