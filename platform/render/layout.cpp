#include "platform/render/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace platform::render {

namespace {

struct Padding {
    float left, top, right, bottom;
};
Padding paddingOf(const float (&p)[4]) { return {p[0], p[1], p[2], p[3]}; }

// Grows `r` to `size` along the axes that changed, keeping the pivot point where it was.
Rect resizeAroundPivot(Rect r, Vec2 size, Vec2 pivot) {
    float px = r.x + r.w * pivot.x, py = r.y + r.h * pivot.y;
    return {px - size.x * pivot.x, py - size.y * pivot.y, size.x, size.y};
}

std::vector<const Node*> shownChildren(const Node& n) {
    std::vector<const Node*> out;
    out.reserve(n.childCount());
    for (auto& c : n.children())
        if (c->activeSelf()) out.push_back(c.get());
    return out;
}

int gridColumns(const GridLayout& g, float width, std::size_t count) {
    if (g.columns > 0) return g.columns;
    auto p = paddingOf(g.padding);
    float step = g.cellSize.x + g.spacing.x;
    int fit = step > 0 ? static_cast<int>(std::floor((width - p.left - p.right + g.spacing.x) / step)) : 1;
    fit = std::max(fit, 1);
    return count ? std::min<int>(fit, static_cast<int>(count)) : fit;
}

// Size of a node resolved in `self` after its own layout group fits its children.
Vec2 fittedSize(const Node& node, const Rect& self) {
    Vec2 size{self.w, self.h};
    if (auto* lin = node.get<LinearLayout>(); lin && lin->fitContent) {
        auto kids = shownChildren(node);
        auto p = paddingOf(lin->padding);
        float total = 0;
        for (auto* k : kids) {
            Vec2 s = measure(*k, self);
            total += lin->vertical ? s.y : s.x;
        }
        if (kids.size() > 1) total += lin->spacing * static_cast<float>(kids.size() - 1);
        if (lin->vertical)
            size.y = p.top + total + p.bottom;
        else
            size.x = p.left + total + p.right;
    } else if (auto* grid = node.get<GridLayout>(); grid && grid->fitContent) {
        auto count = shownChildren(node).size();
        auto p = paddingOf(grid->padding);
        int cols = gridColumns(*grid, self.w, count);
        int rows = count ? static_cast<int>((count + cols - 1) / cols) : 0;
        float h = rows * grid->cellSize.y + std::max(rows - 1, 0) * grid->spacing.y;
        size.y = p.top + h + p.bottom;
    }
    return size;
}

bool readsLeftToRight(const Node& content) {
    if (auto* lin = content.get<LinearLayout>(); lin && !lin->vertical) return lin->reverse;
    if (auto* grid = content.get<GridLayout>()) return grid->startCorner == Corner::TopLeft;
    return false;  // the interface is right to left
}

class LayoutBuilder {
public:
    LayoutBuilder(LayoutResult& out, const LayoutOptions& options) : out_(out), options_(options) {}

    // `slide` moves the node and everything under it on the canvas without changing their
    // rects: a scroll view's content keeps the same rects at every offset, so what it
    // draws moves by exactly the slide.
    void place(const Node& node, int parent, const Rect& localIn, const Node* before = nullptr,
               const Affine& slide = {}) {
        Rect local = localIn;
        Vec2 fitted = fittedSize(node, local);
        if (fitted.x != local.w || fitted.y != local.h) local = resizeAroundPivot(local, fitted, node.rect.pivot);

        PlacedNode p;
        p.node = &node;
        p.parent = parent;
        p.before = before;
        p.local = local;
        Affine parentWorld;
        if (parent >= 0) {
            const PlacedNode& up = out_.nodes[parent];
            parentWorld = up.world;
            p.clipped = up.clipped;
            p.clip = up.clip;
            p.alpha = up.alpha;
            p.interactable = up.interactable;
            p.blocksTaps = up.blocksTaps;
        }
        p.world = parentWorld * slide * ownTransform(node, local, parent < 0);
        p.bounds = p.world.mapBounds(local);
        // A subtree wholly outside its viewport draws nothing and cannot be hit; a small
        // margin keeps decorations that stick out of a card's rect.
        if (options_.cullClipped && p.clipped) {
            Rect grown{p.bounds.x - kCullMargin, p.bounds.y - kCullMargin, p.bounds.w + 2 * kCullMargin,
                       p.bounds.h + 2 * kCullMargin};
            if (!touches(grown, p.clip)) return;
        }
        if (auto* g = node.get<OpacityGroup>()) {
            p.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
            p.interactable = p.interactable && g->interactable;
            p.blocksTaps = p.blocksTaps && g->blocksTaps;
        }
        int self = static_cast<int>(out_.nodes.size());
        out_.nodes.push_back(p);

        auto* scroll = node.get<ScrollView>();
        if (scroll) {
            // Children of a viewport are drawn and hit only inside it.
            Rect vp = p.bounds;
            Rect& clip = out_.nodes[self].clip;
            if (out_.nodes[self].clipped) {
                float x0 = std::max(clip.x, vp.x), y0 = std::max(clip.y, vp.y);
                float x1 = std::min(clip.x + clip.w, vp.x + vp.w), y1 = std::min(clip.y + clip.h, vp.y + vp.h);
                clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
            } else {
                clip = vp;
            }
            out_.nodes[self].clipped = true;
        }
        placeChildren(node, self, local, scroll);
    }

private:
    static Affine ownTransform(const Node& node, const Rect& local, bool isRoot) {
        const auto& t = node.rect;
        if (isRoot || (t.scale.x == 1 && t.scale.y == 1 && t.rotation == 0)) return {};
        double px = local.x + local.w * t.pivot.x, py = local.y + local.h * t.pivot.y;
        return Affine::translate(px, py) * Affine::rotateDegrees(t.rotation) * Affine::scale(t.scale.x, t.scale.y) *
               Affine::translate(-px, -py);
    }

    void placeChildren(const Node& node, int self, const Rect& r, const ScrollView* scroll) {
        auto kids = shownChildren(node);
        if (kids.empty()) return;

        std::vector<Rect> rects(kids.size());
        if (auto* lin = node.get<LinearLayout>()) {
            auto p = paddingOf(lin->padding);
            float cursor = lin->vertical ? r.y + p.top : (lin->reverse ? r.x + p.left : r.x + r.w - p.right);
            for (std::size_t i = 0; i < kids.size(); ++i) {
                Vec2 s = measure(*kids[i], r);
                Rect own = kids[i]->rect.resolve(r);
                Rect c;
                if (lin->vertical) {
                    c = {own.x, cursor, s.x, s.y};
                    if (lin->controlWidth) c.x = r.x + p.left, c.w = r.w - p.left - p.right;
                    cursor += s.y + lin->spacing;
                } else {
                    c = {0, own.y, s.x, s.y};
                    if (lin->reverse) {
                        c.x = cursor;
                        cursor += s.x + lin->spacing;
                    } else {
                        c.x = cursor - s.x;
                        cursor -= s.x + lin->spacing;
                    }
                    if (lin->controlWidth) c.y = r.y + p.top, c.h = r.h - p.top - p.bottom;
                }
                rects[i] = c;
            }
        } else if (auto* grid = node.get<GridLayout>()) {
            auto p = paddingOf(grid->padding);
            int cols = gridColumns(*grid, r.w, kids.size());
            for (std::size_t i = 0; i < kids.size(); ++i) {
                int row = static_cast<int>(i) / cols, col = static_cast<int>(i) % cols;
                float y = r.y + p.top + row * (grid->cellSize.y + grid->spacing.y);
                float x = grid->startCorner == Corner::TopRight
                              ? r.x + r.w - p.right - (col + 1) * grid->cellSize.x - col * grid->spacing.x
                              : r.x + p.left + col * (grid->cellSize.x + grid->spacing.x);
                rects[i] = {x, y, grid->cellSize.x, grid->cellSize.y};
            }
        } else {
            for (std::size_t i = 0; i < kids.size(); ++i) rects[i] = kids[i]->rect.resolve(r);
        }

        for (std::size_t i = 0; i < kids.size(); ++i) {
            const Rect& c = rects[i];
            Affine slide;
            if (scroll && kids[i] == node.child(0)) {
                // The content rests where its rect puts it; the offset slides it.
                Vec2 size = measure(*kids[i], r);
                Rect rest = resizeAroundPivot(c, size, kids[i]->rect.pivot);
                Vec2 off = clampOffset(scrollRange(node, r, rest), scroll->offset);
                Vec2 d = contentShift(node, off);
                double dx = d.x, dy = d.y;
                if (options_.pixelScale > 0) {
                    // Whole output pixels.
                    dx = std::round(dx * options_.pixelScale) / options_.pixelScale;
                    dy = std::round(dy * options_.pixelScale) / options_.pixelScale;
                }
                slide = Affine::translate(dx, dy);
            }
            place(*kids[i], self, c, i ? kids[i - 1] : nullptr, slide);
        }
    }

    static constexpr float kCullMargin = 48;
    LayoutResult& out_;
    const LayoutOptions& options_;
};

}  // namespace

void LayoutResult::reindex() {
    index_.clear();
    index_.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) index_[nodes[i].node] = static_cast<int>(i);
}

Vec2 measure(const Node& node, const Rect& parentRect) { return fittedSize(node, node.rect.resolve(parentRect)); }

LayoutResult computeLayout(const Node& root, const Rect& canvas, const LayoutOptions& options) {
    LayoutResult out;
    if (!root.activeSelf()) return out;
    out.nodes.reserve(256);
    LayoutBuilder(out, options).place(root, -1, canvas);
    out.reindex();
    return out;
}

ScrollRange scrollRange(const Node& scrollNode, const Rect& viewport, const Rect& content) {
    ScrollRange range;
    auto* sv = scrollNode.get<ScrollView>();
    const Node* contentNode = scrollNode.child(0);
    if (!sv || !contentNode) return range;
    if (sv->vertical && content.h > viewport.h) {
        range.min.y = content.y - viewport.y;
        range.max.y = (content.y + content.h) - (viewport.y + viewport.h);
    }
    if (sv->horizontal && content.w > viewport.w) {
        if (readsLeftToRight(*contentNode)) {
            range.min.x = content.x - viewport.x;
            range.max.x = (content.x + content.w) - (viewport.x + viewport.w);
        } else {
            range.min.x = (viewport.x + viewport.w) - (content.x + content.w);
            range.max.x = viewport.x - content.x;
        }
    }
    range.max.x = std::max(range.max.x, range.min.x);
    range.max.y = std::max(range.max.y, range.min.y);
    return range;
}

ScrollRange scrollRangeOf(const Node& scrollNode, const Rect& viewport) {
    const Node* content = scrollNode.child(0);
    if (!content || !content->activeSelf()) return {};
    Rect c = content->rect.resolve(viewport);
    Rect rest = resizeAroundPivot(c, measure(*content, viewport), content->rect.pivot);
    return scrollRange(scrollNode, viewport, rest);
}

Vec2 clampOffset(const ScrollRange& range, Vec2 offset) {
    return {std::clamp(offset.x, range.min.x, range.max.x), std::clamp(offset.y, range.min.y, range.max.y)};
}

Vec2 contentShift(const Node& scrollNode, Vec2 offset) {
    const Node* content = scrollNode.child(0);
    bool ltr = content && readsLeftToRight(*content);
    return {ltr ? -offset.x : offset.x, -offset.y};
}

}  // namespace platform::render
