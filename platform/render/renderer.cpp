#include "platform/render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <spdlog/spdlog.h>

#include "platform/scene/change_digest.h"
#include "platform/scene/keyboard_focus.h"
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

// The components' digest, and the renderer's own transforms in it.
struct Digest : ChangeDigest {
    using ChangeDigest::add;
    void add(const Affine& a) { add(a.xx), add(a.yx), add(a.xy), add(a.yy), add(a.x0), add(a.y0); }
};

std::int64_t quantized(double canvasUnits) { return std::llround(canvasUnits * 128); }

bool isEmpty(const Rect& r) { return !(r.w > 0 && r.h > 0); }

Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Whether `outer` holds all of `inner`.
bool holds(const Rect& outer, const Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
           outer.y + outer.h >= inner.y + inner.h;
}

// The four r x r squares at the corners of `b`.
std::array<Rect, 4> cornersOf(const Rect& b, float r) {
    return {Rect{b.x, b.y, r, r}, Rect{b.x + b.w - r, b.y, r, r}, Rect{b.x, b.y + b.h - r, r, r},
            Rect{b.x + b.w - r, b.y + b.h - r, r, r}};
}

// The node's image when it draws one opaque colour and nothing else, axis-aligned (so the
// same everywhere it covers but at its rounded corners); null otherwise.
const Image* plainFillOf(const PlacedNode& p, double alpha) {
    const Node& n = *p.node;
    auto* img = n.get<Image>();
    bool plain = img && !img->picture && img->color.a == 255 && alpha >= 0.998 && p.world.axisAligned() &&
                 !n.get<Text>() && !n.get<InputField>() && !(n.childCount() == 0 && (n.get<Slider>() || n.get<Toggle>()));
    return plain ? img : nullptr;
}

// A colour fill of any opacity with nothing else drawn by its node: where little of it
// lies inside a scroll viewport (a 6 px shade along its edge, a divider), the pixels
// around it can still move with a scroll; it is painted again where it is and where its
// pixels moved to.
bool thinFill(const PlacedNode& p, const Rect& inside, const Rect& clip) {
    const Node& n = *p.node;
    auto* img = n.get<Image>();
    bool fill = img && !img->picture && p.world.axisAligned() && !n.get<Text>() && !n.get<InputField>() &&
                !n.get<Slider>() && !n.get<Toggle>();
    constexpr float kThinShare = 32;  // at most 1/32 of the viewport
    return fill && inside.w * inside.h * kThinShare <= clip.w * clip.h;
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
    for (auto& c : n.components())
        if (c->drawsItself(n.childCount() == 0)) return true;
    return false;
}

// Everything of the node's own components that its pixels depend on.
void digestComponents(Digest& d, const Node& n) {
    for (auto& c : n.components()) c->digest(d);
    d.add(n.childCount() == 0);
}

constexpr double kFullRepaintShare = 0.6;  // beyond this share of the image, repaint it all
constexpr std::size_t kMaxRects = 24;       // beyond this many rects, repaint their bounding box

}  // namespace

Renderer::PixelRect Renderer::toPixels(const Rect& r, bool inward) const {
    Rect v = viewport();
    double sx = v.w / kCanvas.w, sy = v.h / kCanvas.h;
    double x0 = v.x + r.x * sx, y0 = v.y + r.y * sy, x1 = v.x + (r.x + r.w) * sx, y1 = v.y + (r.y + r.h) * sy;
    // Coordinates within a thousandth of a pixel of a whole one count as whole.
    auto lo = [inward](double t) { return static_cast<int>(inward ? std::ceil(t - 1e-3) : std::floor(t + 1e-3)); };
    auto hi = [inward](double t) { return static_cast<int>(inward ? std::floor(t + 1e-3) : std::ceil(t - 1e-3)); };
    PixelRect p{std::max(lo(x0), 0), std::max(lo(y0), 0), std::min(hi(x1), width_), std::min(hi(y1), height_)};
    if (p.x1 < p.x0) p.x1 = p.x0;
    if (p.y1 < p.y0) p.y1 = p.y0;
    return p;
}

std::vector<Renderer::Scroll> Renderer::findScrolls() const {
    // Viewports whose content moved while the viewport itself stayed put, biggest first.
    // One that shares pixels with a bigger one, or lies inside its content, is left to
    // ordinary repainting: each moved area must be independent of the others.
    std::vector<Scroll> found;
    std::vector<std::int64_t> areas;
    const auto& nodes = layout_.nodes;
    Rect v = viewport();
    double sx = v.w / kCanvas.w, sy = v.h / kCanvas.h;
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
        // A subtree the layout copied sits where it sat, scroll contents and all.
        if (layout_.reusedFrom(i) >= 0) {
            i = static_cast<std::size_t>(layout_.subtreeEnd(i)) - 1;
            continue;
        }
        const PlacedNode& p = nodes[i];
        if (!p.node->get<ScrollView>() || p.node->childCount() == 0) continue;
        const PlacedNode& c = nodes[i + 1];  // the first shown child follows its parent
        if (c.node != p.node->child(0) || c.parent != static_cast<int>(i)) continue;
        const int ov = drawnAt(p.node), oc = drawnAt(c.node);
        if (ov < 0 || oc < 0) continue;
        const Drawn& oldView = drawn_[ov];
        if (!(oldView.bounds == p.bounds)) continue;
        Vec2 delta{c.bounds.x - drawn_[oc].bounds.x, c.bounds.y - drawn_[oc].bounds.y};
        if (delta.x == 0 && delta.y == 0) continue;
        double dx = delta.x * sx, dy = delta.y * sy;
        if (std::abs(dx - std::round(dx)) > 1e-3 || std::abs(dy - std::round(dy)) > 1e-3) continue;
        Scroll s;
        s.view = static_cast<int>(i);
        s.content = static_cast<int>(i + 1);
        s.oldContent = oc;
        s.delta = delta;
        s.dx = static_cast<int>(std::lround(dx));
        s.dy = static_cast<int>(std::lround(dy));
        Rect clip = p.clip;
        s.inner = toPixels(clip, true);
        s.outer = toPixels(clip, false);
        std::int64_t area = std::int64_t{s.inner.x1 - s.inner.x0} * (s.inner.y1 - s.inner.y0);
        if (area > 0 && std::abs(s.dx) < s.inner.x1 - s.inner.x0 && std::abs(s.dy) < s.inner.y1 - s.inner.y0) {
            found.push_back(s);
            areas.push_back(area);
        }
    }
    std::vector<std::size_t> order(found.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return areas[a] > areas[b]; });
    auto inside = [&nodes](int node, int ancestor) {
        for (int up = node; up >= 0; up = nodes[up].parent)
            if (up == ancestor) return true;
        return false;
    };
    std::vector<Scroll> chosen;
    for (std::size_t k : order) {
        const Scroll& s = found[k];
        bool apart = std::none_of(chosen.begin(), chosen.end(), [&](const Scroll& c) {
            bool touch = s.outer.x0 < c.outer.x1 && c.outer.x0 < s.outer.x1 && s.outer.y0 < c.outer.y1 && c.outer.y0 < s.outer.y1;
            return touch || inside(s.view, c.view) || inside(c.view, s.view);
        });
        if (apart) chosen.push_back(s);
    }
    return chosen;
}

void Renderer::snapshot(Frame& f, const std::vector<Scroll>& scrolls) {
    const auto& nodes = layout_.nodes;
    const std::size_t n = nodes.size();
    f.drawn.resize(n);
    f.reach.assign(n, Rect{});
    f.alpha.assign(n, 1.0);
    f.inContent.assign(n, 0);
    f.shifted.assign(n, 0);
    std::vector<char> hidden(n, 0);
    Rect v = viewport();
    Affine output = Affine::translate(v.x, v.y) * Affine::scale(v.w / kCanvas.w, v.h / kCanvas.h);
    for (std::size_t i = 0; i < n; ++i) {
        const PlacedNode& p = nodes[i];
        int tag = p.parent >= 0 ? f.inContent[p.parent] : 0;
        for (std::size_t k = 0; k < scrolls.size(); ++k)
            if (scrolls[k].content == static_cast<int>(i)) tag = static_cast<int>(k) + 1;
        f.inContent[i] = tag;
        // A subtree the layout copied unchanged looks as it did.
        if (const int from = drawn_.empty() ? -1 : layout_.reusedFrom(i); from >= 0 && !tag) {
            f.drawn[i] = drawn_[from];
            f.drawn[i].parent = p.parent;
            f.alpha[i] = f.drawn[i].alpha;
            hidden[i] = f.drawn[i].hidden;
            continue;
        }
        ++f.compared;
        double own = ownAlpha(*p.node);
        f.alpha[i] = (p.parent >= 0 ? f.alpha[p.parent] : 1.0) * own;
        hidden[i] = (p.parent >= 0 && hidden[p.parent]) || own <= kInvisibleAlpha;
        const Scroll* scroll = tag ? &scrolls[tag - 1] : nullptr;
        const Rect* viewClip = scroll ? &nodes[scroll->view].clip : nullptr;
        Drawn& d = f.drawn[i];
        d.node = p.node;
        d.parent = p.parent;
        d.bounds = p.bounds;
        d.alpha = f.alpha[i];
        d.hidden = hidden[i];
        // The look: what is drawn, exactly where. For nodes of moved content also a look
        // with the position rounded to 1/128 of a canvas unit, taken as if not moved, so
        // the same node slid by the scroll compares equal to what it was.
        Digest base;
        base.add(p.parent >= 0 ? nodes[p.parent].node : nullptr);
        base.add(p.before);
        base.add(p.local.w), base.add(p.local.h);
        base.add(p.clipped);
        base.add(f.alpha[i]);
        base.add(static_cast<bool>(hidden[i]));
        digestComponents(base, *p.node);
        const Affine& w = p.world;
        {
            Digest g = base;
            g.add(w);
            g.add(p.local.x), g.add(p.local.y);
            if (p.clipped) g.add(p.clip);
            d.look = g.h;
        }
        auto nearLook = [&](Vec2 shift) {
            Digest g = base;
            g.add(w.xx), g.add(w.yx), g.add(w.xy), g.add(w.yy);
            g.add(quantized(w.x0 + w.xx * p.local.x + w.xy * p.local.y - shift.x));
            g.add(quantized(w.y0 + w.yx * p.local.x + w.yy * p.local.y - shift.y));
            if (p.clipped) {
                // Clips of views inside the moved content moved with it; the outer
                // view's did not.
                Vec2 c = viewClip && p.clip == *viewClip ? Vec2{} : shift;
                g.add(quantized(p.clip.x - c.x)), g.add(quantized(p.clip.y - c.y));
                g.add(p.clip.w), g.add(p.clip.h);
            }
            return g.h;
        };
        d.near = nearLook({});
        if (scroll) f.shifted[i] = nearLook(scroll->delta);
        d.picture.reset();
        if (auto* img = p.node->get<Image>()) d.picture = img->picture;
        d.ink = d.extent = {};
        if (hidden[i] || !drawsItself(*p.node)) continue;
        // The extent is worked out again only for what changed.
        const int at = drawnAt(p.node);
        const Drawn* old = at >= 0 ? &drawn_[at] : nullptr;
        if (old && old->look == d.look) {
            d.ink = old->ink;
        } else if (old && scroll && old->near == f.shifted[i]) {
            d.ink = {old->ink.x + scroll->delta.x, old->ink.y + scroll->delta.y, old->ink.w, old->ink.h};
        } else {
            d.ink = painter_.extentOf(p, output);
        }
        d.extent = p.clipped ? intersect(d.ink, p.clip) : d.ink;
    }
    for (std::size_t i = n; i-- > 0;) {
        grow(f.reach[i], f.drawn[i].extent);
        if (nodes[i].parent >= 0) grow(f.reach[nodes[i].parent], f.reach[i]);
    }
}

bool Renderer::canMove(const Frame& f, const Scroll& s, std::vector<Rect>& spots) const {
    // Moving pixels is exact only over a background that looks the same everywhere
    // inside the viewport: walking what is drawn before the content, each plain opaque
    // fill that covers the whole viewport starts a uniform background again, and anything
    // else that reaches into it spoils it. A fill's rounded corners are the exception:
    // they are `spots`, painted afresh where they are and where their pixels moved to.
    if (f.alpha[s.content] < 0.998) return false;
    const Rect& clip = layout_.nodes[s.view].clip;
    bool uniform = true;
    spots.clear();
    for (int i = 0; i < s.content; ++i) {
        const Drawn& d = f.drawn[i];
        const Rect inside = intersect(d.extent, clip);
        if (isEmpty(inside)) continue;
        const PlacedNode& p = layout_.nodes[i];
        if (thinFill(p, inside, clip)) {
            spots.push_back(inside);
            continue;
        }
        const Image* img = plainFillOf(p, f.alpha[i]);
        const Rect& b = p.bounds;
        if (img && holds(b, clip)) {
            uniform = true;
            float r = std::min({img->cornerRadius, b.w / 2, b.h / 2});
            Rect core{b.x + r, b.y + r, b.w - 2 * r, b.h - 2 * r};
            bool round = r > 0 && !holds(core, clip);
            if (!round) {
                spots.clear();
                continue;
            }
            for (Rect corner : cornersOf(b, r))
                if (Rect in = intersect(corner, clip); !isEmpty(in)) spots.push_back(in);
            continue;
        }
        uniform = false;
    }
    return uniform;
}

bool Renderer::edgesMove(const Frame& f, const Scroll& s, bool hasSpots) const {
    // Along a move in one direction, the viewport's partly covered edge rows (or columns)
    // have the same coverage at every pixel, so they can move with the rest when what is
    // drawn under them is one plain fill everywhere. Anything else reaching within a pixel
    // of them (a picture snapped to pixels may stick out that far) keeps them painted.
    if (s.dx != 0 && s.dy != 0) return false;
    Rect v = viewport();
    const double sx = kCanvas.w / v.w, sy = kCanvas.h / v.h;
    auto canvasOf = [&](int x0, int y0, int x1, int y1) {
        return Rect{static_cast<float>((x0 - v.x) * sx), static_cast<float>((y0 - v.y) * sy),
                    static_cast<float>((x1 - x0) * sx), static_cast<float>((y1 - y0) * sy)};
    };
    const PixelRect& o = s.outer;
    const Rect outer = canvasOf(o.x0, o.y0, o.x1, o.y1);
    const Rect near = canvasOf(o.x0 - 1, o.y0 - 1, o.x1 + 1, o.y1 + 1);
    const Rect& clip = layout_.nodes[s.view].clip;
    bool uniform = true;
    for (int i = 0; i < s.content; ++i) {
        if (isEmpty(intersect(f.drawn[i].extent, near))) continue;
        const PlacedNode& p = layout_.nodes[i];
        const Image* img = plainFillOf(p, f.alpha[i]);
        const Rect& b = p.bounds;
        float r = img ? std::min({img->cornerRadius, b.w / 2, b.h / 2}) : 0;
        Rect core{b.x + r, b.y + r, b.w - 2 * r, b.h - 2 * r};
        if (img && holds(core, outer)) {
            uniform = true;
            continue;
        }
        // A rounded fill over the whole viewport (the view's own backdrop, say) covers the
        // edge rows alike everywhere but at its corners, and those are spots: repainted
        // where they are and where their pixels moved to. What lies under it shows through
        // the same along the edge, so it leaves the answer as it was; a corner reaching the
        // edge from outside the viewport would not be repainted, so it spoils it.
        bool overView = img && holds(b, clip);
        bool round = r > 0 && !holds(core, clip);
        bool cornersInside = true;
        for (Rect corner : cornersOf(b, r))
            if (!isEmpty(intersect(corner, near)) && isEmpty(intersect(corner, clip))) cornersInside = false;
        if (overView && round && hasSpots && cornersInside) continue;
        uniform = false;
    }
    return uniform;
}

std::vector<Renderer::PixelRect> Renderer::changedRects(const Frame& f, const std::vector<Scroll>& scrolls,
                                                        const std::vector<char>& moves) {
    std::vector<PixelRect> out;
    std::vector<char> seen(drawn_.size(), 0);
    auto moving = [&](int tag) -> const Scroll* { return tag > 0 && moves[tag - 1] ? &scrolls[tag - 1] : nullptr; };
    // Old nodes of moved content: their pixels now lie their scroll's `delta` further on.
    std::vector<int> oldIn(drawn_.size(), 0);
    for (std::size_t k = 0; k < scrolls.size(); ++k)
        if (moves[k]) oldIn[scrolls[k].oldContent] = static_cast<int>(k) + 1;
    for (std::size_t j = 0; j < drawn_.size(); ++j)
        if (!oldIn[j] && drawn_[j].parent >= 0) oldIn[j] = oldIn[drawn_[j].parent];
    auto shifted = [](const Scroll& s, const Rect& r) { return Rect{r.x + s.delta.x, r.y + s.delta.y, r.w, r.h}; };
    // Drawn over a moved content, its pixels inside the viewport moved along too: paint
    // where they went and, for a node that did not change, where they belong.
    auto over = [&](int oldIndex, const Rect& oldExtent, const Rect* stays) {
        for (std::size_t k = 0; k < scrolls.size(); ++k) {
            if (!moves[k] || oldIndex <= scrolls[k].oldContent) continue;
            const Rect& clip = layout_.nodes[scrolls[k].view].clip;
            addDirty(out, intersect(shifted(scrolls[k], intersect(oldExtent, clip)), clip));
            if (stays) addDirty(out, intersect(*stays, clip));
        }
    };
    for (std::size_t i = 0; i < f.drawn.size(); ++i) {
        const Drawn& d = f.drawn[i];
        const int reused = drawn_.empty() ? -1 : layout_.reusedFrom(i);
        const int at = reused >= 0 ? reused : drawnAt(d.node);
        if (at < 0) {
            addDirty(out, d.extent);
            continue;
        }
        const Drawn& old = drawn_[at];
        seen[at] = 1;
        bool samePicture = old.picture.lock().get() == d.picture.lock().get();
        const Scroll* was = moving(oldIn[at]);
        if (was && moving(f.inContent[i]) == was) {
            if (old.near == f.shifted[i] && samePicture) continue;
            addDirty(out, shifted(*was, old.extent));
            addDirty(out, d.extent);
            continue;
        }
        bool unchanged = old.look == d.look && samePicture && !was;
        if (!was) over(at, old.extent, unchanged ? &d.extent : nullptr);
        if (unchanged) continue;
        addDirty(out, was ? shifted(*was, old.extent) : old.extent);
        addDirty(out, d.extent);
    }
    for (std::size_t j = 0; j < drawn_.size(); ++j) {
        if (seen[j]) continue;
        const Rect& e = drawn_[j].extent;
        const Scroll* was = moving(oldIn[j]);
        addDirty(out, was ? shifted(*was, e) : e);
        if (!was) over(static_cast<int>(j), e, nullptr);
    }
    return out;
}

void Renderer::movePixels(const Scroll& s, std::vector<PixelRect>& dirty) {
    // Whole pixels inside the viewport, and with `edges` also the partly covered rows (or
    // columns) along the move.
    const PixelRect& o = s.outer;
    PixelRect r = s.inner;
    if (s.edges && s.dy == 0) r.y0 = o.y0, r.y1 = o.y1;
    if (s.edges && s.dx == 0) r.x0 = o.x0, r.x1 = o.x1;
    // Destination: the part of the viewport still covered after the move.
    PixelRect dst{std::max(r.x0, r.x0 + s.dx), std::max(r.y0, r.y0 + s.dy), std::min(r.x1, r.x1 + s.dx),
                  std::min(r.y1, r.y1 + s.dy)};
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const std::size_t rowBytes = static_cast<std::size_t>(dst.x1 - dst.x0) * 4;
    auto row = [&](int y) {
        unsigned char* to = data + static_cast<std::ptrdiff_t>(y) * stride + dst.x0 * 4;
        const unsigned char* from = data + static_cast<std::ptrdiff_t>(y - s.dy) * stride + (dst.x0 - s.dx) * 4;
        std::memmove(to, from, rowBytes);
    };
    if (s.dy > 0)
        for (int y = dst.y1 - 1; y >= dst.y0; --y) row(y);
    else
        for (int y = dst.y0; y < dst.y1; ++y) row(y);
    cairo_surface_mark_dirty(surface_);
    const std::int64_t count = std::int64_t{dst.x1 - dst.x0} * (dst.y1 - dst.y0);
    if (count > 0) {
        bool none = stats_.endRow <= stats_.firstRow;
        stats_.firstRow = none ? dst.y0 : std::min(stats_.firstRow, dst.y0);
        stats_.endRow = none ? dst.y1 : std::max(stats_.endRow, dst.y1);
    }
    stats_.moved += count;
    // What the move uncovered, and the viewport's edge pixels, are painted afresh.
    auto add = [&dirty](int x0, int y0, int x1, int y1) {
        if (x1 > x0 && y1 > y0) dirty.push_back({x0, y0, x1, y1});
    };
    add(r.x0, r.y0, r.x1, dst.y0);
    add(r.x0, dst.y1, r.x1, r.y1);
    add(r.x0, dst.y0, dst.x0, dst.y1);
    add(dst.x1, dst.y0, r.x1, dst.y1);
    add(o.x0, o.y0, o.x1, r.y0);
    add(o.x0, r.y1, o.x1, o.y1);
    add(o.x0, r.y0, r.x0, r.y1);
    add(r.x1, r.y0, o.x1, r.y1);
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

void Renderer::paint(const std::vector<PixelRect>* rects, const std::vector<Rect>& reach) {
    Rect v = viewport();
    // All rects in one pass, clipped to their union. They are whole output pixels, so the
    // clip cuts no pixel in part and antialiased edges come out as in a full repaint.
    cairo_t* cr = cairo_create(surface_);
    std::vector<Rect> dirty;
    if (rects) {
        double sx = kCanvas.w / v.w, sy = kCanvas.h / v.h;
        dirty.reserve(rects->size());
        for (const PixelRect& r : *rects) {
            cairo_rectangle(cr, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
            dirty.push_back({static_cast<float>((r.x0 - v.x) * sx), static_cast<float>((r.y0 - v.y) * sy),
                             static_cast<float>((r.x1 - r.x0) * sx), static_cast<float>((r.y1 - r.y0) * sy)});
        }
        cairo_clip(cr);
    }
    // Letterbox bars black, the canvas white (or clear over a 3D view) under the scene.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_rectangle(cr, v.x, v.y, v.w, v.h);
    cairo_clip(cr);
    if (transparentCanvas_) cairo_set_source_rgba(cr, 0, 0, 0, 0);
    else cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_translate(cr, v.x, v.y);
    cairo_scale(cr, v.w / kCanvas.w, v.h / kCanvas.h);
    painter_.paint(cr, layout_, {&reach, rects ? &dirty : nullptr});
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        spdlog::warn("render: drawing failed: {}", cairo_status_to_string(cairo_status(cr)));
    cairo_destroy(cr);
    stats_.painted = painter_.painted();
    cairo_surface_flush(surface_);
}

// Overlapping rects whose bounding box costs little more than the two become that box,
// so few pixels are painted twice; others stay apart (painting a pixel twice gives the
// same pixel, only slower).
void Renderer::disjoin(std::vector<PixelRect>& rects) {
    auto area = [](const PixelRect& r) { return std::int64_t{r.x1 - r.x0} * (r.y1 - r.y0); };
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const PixelRect& a = rects[i];
                const PixelRect& b = rects[j];
                if (!(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)) continue;
                PixelRect box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
                if (area(box) * 4 > (area(a) + area(b)) * 5) continue;
                rects[i] = box;
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
                break;
            }
    }
}

bool Renderer::render(const Node& root, std::uint64_t revision) {
    if (!needsFrame(root, revision)) {
        stats_ = {};
        return false;
    }
    Rect v = viewport();
    bool full = !valid_ || lastRoot_ != &root;
    if (full) drawn_.clear();
    previous_ = std::move(layout_);
    LayoutOptions options;
    options.pixelScale = v.w / kCanvas.w;
    // Same tree, size and fonts as the last frame: what nothing marked keeps its place.
    options.previous = full ? nullptr : &previous_;
    layout_ = computeLayout(root, kCanvas, options);
    if (!full && layout_.sameAsPrevious()) {
        stats_ = {};
        stats_.laidOut = static_cast<int>(layout_.nodes.size());
        stats_.placed = layout_.placed;
        lastRevision_ = revision;
        return false;
    }

    std::vector<Scroll> scrolls = full ? std::vector<Scroll>{} : findScrolls();
    Frame frame;
    snapshot(frame, scrolls);
    std::vector<char> moves(scrolls.size(), 0);
    std::vector<std::vector<Rect>> spots(scrolls.size());
    bool moving = false;
    for (std::size_t k = 0; k < scrolls.size(); ++k) {
        moves[k] = canMove(frame, scrolls[k], spots[k]);
        scrolls[k].edges = moves[k] && edgesMove(frame, scrolls[k], !spots[k].empty());
        moving = moving || moves[k];
    }

    stats_ = {};
    stats_.laidOut = static_cast<int>(layout_.nodes.size());
    stats_.placed = layout_.placed;
    stats_.compared = frame.compared;
    std::vector<PixelRect> rects;
    if (!full) {
        rects = changedRects(frame, scrolls, moves);
        for (std::size_t k = 0; k < scrolls.size(); ++k) {
            if (!moves[k]) continue;
            const Scroll& scroll = scrolls[k];
            for (const Rect& spot : spots[k]) {
                addDirty(rects, spot);
                Rect moved{spot.x + scroll.delta.x, spot.y + scroll.delta.y, spot.w, spot.h};
                addDirty(rects, intersect(moved, layout_.nodes[scroll.view].clip));
            }
        }
        if (!rects.empty() && !moving) {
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
        paint(nullptr, frame.reach);
        stats_.full = true;
        stats_.rects = 1;
        stats_.pixels = std::int64_t{width_} * height_;
        stats_.firstRow = 0;
        stats_.endRow = height_;
    } else {
        for (std::size_t k = 0; k < scrolls.size(); ++k)
            if (moves[k]) movePixels(scrolls[k], rects);
        if (!rects.empty()) {
            disjoin(rects);
            paint(&rects, frame.reach);
            stats_.rects = static_cast<int>(rects.size());
            for (const PixelRect& r : rects) {
                stats_.pixels += std::int64_t{r.x1 - r.x0} * (r.y1 - r.y0);
                bool none = stats_.endRow <= stats_.firstRow;
                stats_.firstRow = none ? r.y0 : std::min(stats_.firstRow, r.y0);
                stats_.endRow = none ? r.y1 : std::max(stats_.endRow, r.y1);
            }
        }
    }
    stats_.drawn = full || !rects.empty() || stats_.moved > 0;

    drawn_ = std::move(frame.drawn);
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
