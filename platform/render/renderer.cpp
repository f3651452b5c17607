#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"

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

bool Renderer::needsFrame(const Scene& scene) const { return needsFrame(scene.root(), scene.revision()); }

bool Renderer::needsFrame(const Node& root, std::uint64_t revision) const {
    return !valid_ || lastRoot_ != &root || lastRevision_ != revision;
}

namespace {

// FNV-1a over the fields that decide a node's pixels.
struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
    void add(const std::string& s) {
        add(s.size());
        bytes(s.data(), s.size());
    }
    void add(const Rect& r) { add(r.x), add(r.y), add(r.w), add(r.h); }
    void add(const Color& c) { add(c.r), add(c.g), add(c.b), add(c.a); }
    void add(const Affine& a) { add(a.xx), add(a.yx), add(a.xy), add(a.yy), add(a.x0), add(a.y0); }
};

bool isEmpty(const Rect& r) { return !(r.w > 0 && r.h > 0); }

Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

void grow(Rect& acc, const Rect& r) {
    if (isEmpty(r)) return;
    if (isEmpty(acc)) {
        acc = r;
        return;
    }
    float x0 = std::min(acc.x, r.x), y0 = std::min(acc.y, r.y);
    float x1 = std::max(acc.x + acc.w, r.x + r.w), y1 = std::max(acc.y + acc.h, r.y + r.h);
    acc = {x0, y0, x1 - x0, y1 - y0};
}

// Whether the node's own components put anything on screen.
bool drawsItself(const Node& n) {
    for (auto& c : n.components()) {
        const Component* k = c.get();
        if (dynamic_cast<const Image*>(k) || dynamic_cast<const Text*>(k) || dynamic_cast<const InputField*>(k))
            return true;
        if (n.childCount() == 0 && (dynamic_cast<const Slider*>(k) || dynamic_cast<const Toggle*>(k))) return true;
    }
    return false;
}

// Everything of the node's own components that its pixels depend on.
void digestComponents(Digest& d, const Node& n) {
    for (auto& c : n.components()) {
        const Component* k = c.get();
        if (auto* img = dynamic_cast<const Image*>(k)) {
            d.add('i');
            d.add(img->color);
            d.add(img->picture.get());
            if (img->picture) d.add(img->picture->width), d.add(img->picture->height);
            d.add(img->preserveAspect);
            d.add(img->cornerRadius);
        } else if (auto* t = dynamic_cast<const Text*>(k)) {
            d.add('t');
            d.add(t->text);
            d.add(t->fontSize);
            d.add(t->color);
            d.add(t->align);
            d.add(t->valign);
            d.add(t->wrap);
            d.add(t->bold);
            d.add(t->font);
        } else if (auto* f = dynamic_cast<const InputField*>(k)) {
            d.add('f');
            d.add(f->text);
            d.add(f->placeholder);
            d.add(f->masked);
            d.add(f->fontSize);
            d.add(f->textColor);
            d.add(f->placeholderColor);
            d.add(f->focused());
            d.add(f->caret);
            d.add(f->selectionStart);
        } else if (auto* sl = dynamic_cast<const Slider*>(k)) {
            d.add('s');
            d.add(sl->value), d.add(sl->minValue), d.add(sl->maxValue);
        } else if (auto* tg = dynamic_cast<const Toggle*>(k)) {
            d.add('g');
            d.add(tg->isOn);
        }
    }
    d.add(n.childCount() == 0);
}

// Local opacity of a node as the painter applies it.
double ownAlpha(const Node& n) {
    double a = 1;
    if (auto* g = n.get<OpacityGroup>()) a = std::clamp(g->alpha, 0.0f, 1.0f);
    if (auto* b = n.get<Button>(); b && !b->interactable) a *= 0.5;
    return a;
}

constexpr double kInvisible = 0.002;
constexpr double kFullRepaintShare = 0.6;  // beyond this share of the image, repaint it all
constexpr std::size_t kMaxRects = 24;       // beyond this many rects, repaint their bounding box

}  // namespace

void Renderer::snapshot(std::vector<Drawn>& next, std::vector<Rect>& reach) {
    const auto& nodes = layout_.nodes;
    next.resize(nodes.size());
    reach.assign(nodes.size(), Rect{});
    std::vector<double> alpha(nodes.size(), 1.0);
    std::vector<char> hidden(nodes.size(), 0);
    Rect v = viewport();
    Affine output = Affine::translate(v.x, v.y) * Affine::scale(v.w / kCanvas.w, v.h / kCanvas.h);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const PlacedNode& p = nodes[i];
        double own = ownAlpha(*p.node);
        alpha[i] = (p.parent >= 0 ? alpha[p.parent] : 1.0) * own;
        hidden[i] = (p.parent >= 0 && hidden[p.parent]) || own <= kInvisible;
        Drawn& d = next[i];
        d.node = p.node;
        Digest g;
        g.add(p.parent >= 0 ? nodes[p.parent].node : nullptr);
        g.add(p.before);
        g.add(p.local);
        g.add(p.world);
        g.add(p.clipped);
        if (p.clipped) g.add(p.clip);
        g.add(alpha[i]);
        g.add(static_cast<bool>(hidden[i]));
        digestComponents(g, *p.node);
        d.look = g.h;
        d.picture.reset();
        if (auto* img = p.node->get<Image>()) d.picture = img->picture;
        d.extent = {};
        if (hidden[i] || !drawsItself(*p.node)) continue;
        // The extent is worked out again only for what changed; see changedRects.
        auto it = drawnIndex_.find(p.node);
        bool reuse = it != drawnIndex_.end() && drawn_[it->second].look == d.look;
        if (reuse) {
            d.extent = drawn_[it->second].extent;
        } else {
            d.extent = painter_.extentOf(p, output);
            if (p.clipped) d.extent = intersect(d.extent, p.clip);
        }
    }
    for (std::size_t i = nodes.size(); i-- > 0;) {
        grow(reach[i], next[i].extent);
        if (nodes[i].parent >= 0) grow(reach[nodes[i].parent], reach[i]);
    }
}

void Renderer::addDirty(std::vector<PixelRect>& out, const Rect& r) const {
    if (isEmpty(r)) return;
    Rect v = viewport();
    double sx = v.w / kCanvas.w, sy = v.h / kCanvas.h;
    // Whole pixels, one more on every side for antialiasing and pictures snapped to pixels.
    int x0 = static_cast<int>(std::floor(v.x + r.x * sx)) - 1;
    int y0 = static_cast<int>(std::floor(v.y + r.y * sy)) - 1;
    int x1 = static_cast<int>(std::ceil(v.x + (r.x + r.w) * sx)) + 1;
    int y1 = static_cast<int>(std::ceil(v.y + (r.y + r.h) * sy)) + 1;
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, width_), y1 = std::min(y1, height_);
    if (x1 <= x0 || y1 <= y0) return;
    // A node's old and new places, or a panel and its text, often cover each other.
    for (PixelRect& o : out) {
        if (o.x0 <= x0 && o.y0 <= y0 && o.x1 >= x1 && o.y1 >= y1) return;
        if (x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1) {
            o = {x0, y0, x1, y1};
            return;
        }
    }
    out.push_back({x0, y0, x1, y1});
}

std::vector<Renderer::PixelRect> Renderer::changedRects(const std::vector<Drawn>& next) {
    std::vector<PixelRect> out;
    std::vector<char> seen(drawn_.size(), 0);
    for (const Drawn& d : next) {
        auto it = drawnIndex_.find(d.node);
        if (it == drawnIndex_.end()) {
            addDirty(out, d.extent);
            continue;
        }
        const Drawn& old = drawn_[it->second];
        seen[it->second] = 1;
        const Picture* pic = d.picture.lock().get();
        bool samePicture = old.picture.lock().get() == pic;
        if (old.look == d.look && samePicture) continue;
        addDirty(out, old.extent);
        addDirty(out, d.extent);
    }
    for (std::size_t i = 0; i < drawn_.size(); ++i)
        if (!seen[i]) addDirty(out, drawn_[i].extent);
    return out;
}

void Renderer::paint(const std::vector<PixelRect>* rects, const std::vector<Rect>& reach) {
    cairo_t* cr = cairo_create(surface_);
    Rect v = viewport();
    std::vector<Rect> dirty;
    if (rects) {
        double sx = kCanvas.w / v.w, sy = kCanvas.h / v.h;
        for (const PixelRect& r : *rects) {
            cairo_rectangle(cr, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
            dirty.push_back({static_cast<float>((r.x0 - v.x) * sx), static_cast<float>((r.y0 - v.y) * sy),
                             static_cast<float>((r.x1 - r.x0) * sx), static_cast<float>((r.y1 - r.y0) * sy)});
        }
        cairo_clip(cr);
    }
    // Letterbox bars black, the canvas white under whatever the scene draws.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_rectangle(cr, v.x, v.y, v.w, v.h);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_translate(cr, v.x, v.y);
    cairo_scale(cr, v.w / kCanvas.w, v.h / kCanvas.h);
    painter_.paint(cr, layout_, {&reach, rects ? &dirty : nullptr});
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        spdlog::warn("render: drawing failed: {}", cairo_status_to_string(cairo_status(cr)));
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
}

bool Renderer::render(const Node& root, std::uint64_t revision) {
    if (!needsFrame(root, revision)) {
        stats_ = {};
        return false;
    }
    Rect v = viewport();
    LayoutOptions options;
    options.pixelScale = v.w / kCanvas.w;
    layout_ = computeLayout(root, kCanvas, options);

    bool full = !valid_ || lastRoot_ != &root || !partial_;
    if (full) {
        drawn_.clear();
        drawnIndex_.clear();
    }
    std::vector<Drawn> next;
    std::vector<Rect> reach;
    snapshot(next, reach);

    stats_ = {};
    stats_.laidOut = static_cast<int>(layout_.nodes.size());
    std::vector<PixelRect> rects;
    if (!full) {
        rects = changedRects(next);
        if (!rects.empty()) {
            PixelRect box = rects.front();
            std::int64_t area = 0;
            for (const PixelRect& r : rects) {
                box = {std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1), std::max(box.y1, r.y1)};
                area += std::int64_t{r.x1 - r.x0} * (r.y1 - r.y0);
            }
            if (rects.size() > kMaxRects) {
                rects.assign(1, box);
                area = std::int64_t{box.x1 - box.x0} * (box.y1 - box.y0);
            }
            if (area > kFullRepaintShare * width_ * height_) full = true;
        }
    }
    if (full) {
        paint(nullptr, reach);
        stats_.full = true;
        stats_.rects = 1;
        stats_.pixels = std::int64_t{width_} * height_;
    } else if (!rects.empty()) {
        paint(&rects, reach);
        stats_.rects = static_cast<int>(rects.size());
        for (const PixelRect& r : rects) stats_.pixels += std::int64_t{r.x1 - r.x0} * (r.y1 - r.y0);
    }
    stats_.drawn = full || !rects.empty();
    stats_.painted = stats_.drawn ? painter_.painted() : 0;

    drawn_ = std::move(next);
    drawnIndex_.clear();
    drawnIndex_.reserve(drawn_.size());
    for (std::size_t i = 0; i < drawn_.size(); ++i) drawnIndex_.emplace(drawn_[i].node, static_cast<int>(i));
    valid_ = true;
    lastRoot_ = &root;
    lastRevision_ = revision;
    return stats_.drawn;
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
