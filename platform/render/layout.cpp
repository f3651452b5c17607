/*
 * Turns the tree of shown nodes into a flat list with each node's rect, transform, clip and
 * inherited state. place() settles one node and appends it, then placeChildren() works out the
 * children's rects and calls place() for each, so parents precede children and a subtree is one
 * unbroken run. Given a previous layout, branches not marked since are copied by copy() instead of
 * placed. computeLayout() runs the builder and then builds the index that lookups by node need.
 * The scroll functions at the end serve both the builder and input handling, which keeps drawn and
 * dragged offsets in agreement.
 */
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
    // Example: height 50 grown to 90 from y = 0. With pivot y = 0 the top stays at 0; with pivot y
    // = 1 the new y is 50 - 90 = -40 and the bottom stays at 50.
    float px = r.x + r.w * pivot.x, py = r.y + r.h * pivot.y;
    return {px - size.x * pivot.x, py - size.y * pivot.y, size.x, size.y};
}

// Hidden children take no room in any of the layouts, and no gap is left for them.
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
    // One spacing is added because the last column has no gap after it. Width 320, padding 10 on
    // both sides, cells of 90 and spacing 10 give (300 + 10) / 100, so 3 columns.
    int fit = step > 0 ? static_cast<int>(std::floor((width - p.left - p.right + g.spacing.x) / step)) : 1;
    // Callers divide by the result, so it must be at least 1 even when the width is too small for
    // one cell.
    fit = std::max(fit, 1);
    return count ? std::min<int>(fit, static_cast<int>(count)) : fit;
}

// Size of a node resolved in `self` after its own layout group fits its children.
Vec2 fittedSize(const Node& node, const Rect& self) {
    // A linear group changes the size along its own direction and a grid changes the height; the
    // other side stays as given. The result may also be smaller than `self`. Children are measured
    // against `self` as it was before fitting.
    Vec2 size{self.w, self.h};
    if (auto* lin = node.get<LinearLayout>(); lin && lin->fitContent) {
        auto kids = shownChildren(node);
        auto p = paddingOf(lin->padding);
        float total = 0;
        for (auto* k : kids) {
            Vec2 s = measure(*k, self);
            total += lin->vertical ? s.y : s.x;
        }
        // Gaps lie between children only: three of 40 with spacing 10 and padding 5 at both ends
        // make 5 + 120 + 20 + 5 = 150.
        if (kids.size() > 1) total += lin->spacing * static_cast<float>(kids.size() - 1);
        if (lin->vertical)
            size.y = p.top + total + p.bottom;
        else
            size.x = p.left + total + p.right;
    } else if (auto* grid = node.get<GridLayout>(); grid && grid->fitContent) {
        auto count = shownChildren(node).size();
        auto p = paddingOf(grid->padding);
        int cols = gridColumns(*grid, self.w, count);
        // Rounds up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows. An empty grid has no rows
        // and no gaps, which leaves just the padding.
        int rows = count ? static_cast<int>((count + cols - 1) / cols) : 0;
        float h = rows * grid->cellSize.y + std::max(rows - 1, 0) * grid->spacing.y;
        size.y = p.top + h + p.bottom;
    }
    return size;
}

// Must agree with placeChildren(), where a row runs from the right unless `reverse` is set. It
// decides which side of the content an offset starts from.
bool readsLeftToRight(const Node& content) {
    if (auto* lin = content.get<LinearLayout>(); lin && !lin->vertical) return lin->reverse;
    if (auto* grid = content.get<GridLayout>()) return grid->startCorner == Corner::TopLeft;
    return false;  // the interface is right to left
}

// Compared exactly: with a tolerance, copied nodes could keep a slightly old transform and drift
// from their parent over many layouts.
bool sameAffine(const Affine& a, const Affine& b) {
    return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 && a.y0 == b.y0;
}

// What a parent hands down to its children besides their rect.
bool sameInherited(const PlacedNode& a, const PlacedNode& b) {
    // A further value that place() passes from parent to child must be compared here too, or
    // copy() would keep stale ones.
    return sameAffine(a.world, b.world) && a.clipped == b.clipped && a.clip == b.clip && a.alpha == b.alpha &&
           a.interactable == b.interactable && a.blocksTaps == b.blocksTaps;
}

bool samePlace(const PlacedNode& a, const PlacedNode& b) {
    return a.node == b.node && a.parent == b.parent && a.before == b.before && a.local == b.local &&
           a.bounds == b.bounds && sameInherited(a, b);
}

}  // namespace

// nodes and memo_ grow together, so memo_[i] belongs to nodes[i]; both place() and copy() must
// append to the two of them.
class LayoutBuilder {
public:
    LayoutBuilder(LayoutResult& out, const LayoutOptions& options)
        : out_(out), options_(options), prev_(options.previous) {
        // Assumed equal to the previous layout until a difference is found; nothing sets it back
        // to true.
        out_.same_ = prev_ != nullptr;
    }

    void run(const Node& root, const Rect& canvas) {
        out_.nodes.reserve(prev_ ? prev_->nodes.size() : 256);
        out_.memo_.reserve(out_.nodes.capacity());
        place(root, -1, canvas);
        // The checks node by node cannot notice a shorter list whose nodes all match the start of
        // the old one.
        if (!prev_ || out_.nodes.size() != prev_->nodes.size()) out_.same_ = false;
    }

    // `slide` moves the node and everything under it on the canvas without changing their
    // rects: a scroll view's content keeps the same rects at every offset, so what it
    // draws moves by exactly the slide.
    void place(const Node& node, int parent, const Rect& localIn, const Node* before = nullptr,
               const Affine& slide = {}) {
        // Copying needs no marked node above and none in the subtree. If just something below is
        // marked, this node is placed again while its unmarked branches can still be copied.
        if (prev_ && fresh_ == 0 && node.treeStamp() <= prev_->stamp && copy(node, parent, localIn, before, slide))
            return;
        // Marked itself: anything under it may have been written directly, so nothing
        // below is copied.
        const bool marked = !prev_ || node.selfStamp() > prev_->stamp;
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
        // Read from the right: the node turns and scales about its pivot, then slides in its
        // parent's coordinates, then follows the parent. The slide is therefore not scaled by the
        // content's own scale.
        p.world = parentWorld * slide * ownTransform(node, local, parent < 0);
        p.bounds = p.world.mapBounds(local);
        // A subtree wholly outside its viewport draws nothing and cannot be hit; a small
        // margin keeps decorations that stick out of a card's rect.
        if (options_.cullClipped && p.clipped) {
            // For a clip ending at y = 500, a card at 540 is kept, since 540 - 48 = 492, and one
            // at 560 is dropped. A dropped node and everything under it are missing from the list,
            // so lookups for them fail.
            Rect grown{p.bounds.x - kCullMargin, p.bounds.y - kCullMargin, p.bounds.w + 2 * kCullMargin,
                       p.bounds.h + 2 * kCullMargin};
            if (!touches(grown, p.clip)) return;
        }
        if (auto* g = node.get<OpacityGroup>()) {
            // Groups combine downwards: 0.5 inside 0.5 gives 0.25, and a group cannot turn back on
            // what one above it turned off.
            p.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
            p.interactable = p.interactable && g->interactable;
            p.blocksTaps = p.blocksTaps && g->blocksTaps;
        }
        // An index, not a reference, because placing the children may reallocate the list.
        int self = static_cast<int>(out_.nodes.size());
        out_.nodes.push_back(p);
        // Keeps the rect as given, before fitting, because that is what copy() compares next time.
        // -1 marks a node placed anew; the end is filled in once the children are placed.
        out_.memo_.push_back({localIn, slide, 0, -1});
        ++out_.placed;

        auto* scroll = node.get<ScrollView>();
        if (scroll) {
            // Children of a viewport are drawn and hit only inside it.
            Rect vp = p.bounds;
            Rect& clip = out_.nodes[self].clip;
            if (out_.nodes[self].clipped) {
                // Nested views clip to the overlap: 0 to 300 and 200 to 450 leave 200 to 300.
                // Without overlap the size becomes zero, not negative.
                float x0 = std::max(clip.x, vp.x), y0 = std::max(clip.y, vp.y);
                float x1 = std::min(clip.x + clip.w, vp.x + vp.w), y1 = std::min(clip.y + clip.h, vp.y + vp.h);
                clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
            } else {
                clip = vp;
            }
            out_.nodes[self].clipped = true;
        }
        // Done after the clip is final, since the clip is part of the comparison. A marked node
        // counts as different even in the same place.
        if (out_.same_ && (marked || static_cast<std::size_t>(self) >= prev_->nodes.size() ||
                           !samePlace(out_.nodes[self], prev_->nodes[self])))
            out_.same_ = false;
        // Non-zero throughout the subtree of a marked node, which keeps place() from copying
        // there; it must be taken back after the children.
        fresh_ += marked;
        placeChildren(node, self, local, scroll);
        fresh_ -= marked;
        out_.memo_[self].end = static_cast<int>(out_.nodes.size());
    }

private:
    // Copies the node's subtree from the previous layout when nothing in it was marked
    // since and it is placed from the same rect, slide, sibling and parent state.
    bool copy(const Node& node, int parent, const Rect& given, const Node* before, const Affine& slide) {
        const int j = prev_->indexOf(&node);
        // Not found when the node was hidden or culled last time; a layout built by hand may have
        // no memo.
        if (j < 0 || static_cast<std::size_t>(j) >= prev_->memo_.size()) return false;
        const PlacedNode& old = prev_->nodes[j];
        const LayoutResult::Memo& m = prev_->memo_[j];
        if (!(m.given == given) || !sameAffine(m.slide, slide) || old.before != before) return false;
        // The root ignores its own scale and rotation, so its entry does not fit a node with a
        // parent, nor the reverse.
        if ((parent < 0) != (old.parent < 0)) return false;
        if (parent >= 0) {
            const PlacedNode& up = out_.nodes[parent];
            const PlacedNode& oldUp = prev_->nodes[old.parent];
            if (up.node != oldUp.node || !sameInherited(up, oldUp)) return false;
        }
        const int self = static_cast<int>(out_.nodes.size());
        // Example: a subtree at 10 to 14 that now starts at 7 has a shift of -3, so an inner
        // parent 11 becomes 8 and the end 14 becomes 11. Its top node takes the new parent index
        // instead, as the parent may have moved by another amount.
        const int shift = self - j;
        for (int k = j; k < m.end; ++k) {
            PlacedNode q = prev_->nodes[k];
            q.parent = k == j ? parent : q.parent + shift;
            out_.nodes.push_back(q);
            LayoutResult::Memo mk = prev_->memo_[k];
            mk.end += shift;
            mk.from = k;
            out_.memo_.push_back(mk);
        }
        if (shift != 0 || parent != old.parent) out_.same_ = false;
        return true;
    }

    static Affine ownTransform(const Node& node, const Rect& local, bool isRoot) {
        const auto& t = node.rect;
        if (isRoot || (t.scale.x == 1 && t.scale.y == 1 && t.rotation == 0)) return {};
        double px = local.x + local.w * t.pivot.x, py = local.y + local.h * t.pivot.y;
        return Affine::translate(px, py) * Affine::rotateDegrees(t.rotation) * Affine::scale(t.scale.x, t.scale.y) *
               Affine::translate(-px, -py);
    }

    // Child rects share the coordinates of `r`; they are not relative to its corner.
    void placeChildren(const Node& node, int self, const Rect& r, const ScrollView* scroll) {
        auto kids = shownChildren(node);
        if (kids.empty()) return;

        std::vector<Rect> rects(kids.size());
        if (auto* lin = node.get<LinearLayout>()) {
            auto p = paddingOf(lin->padding);
            float cursor = lin->vertical ? r.y + p.top : (lin->reverse ? r.x + p.left : r.x + r.w - p.right);
            for (std::size_t i = 0; i < kids.size(); ++i) {
                Vec2 s = measure(*kids[i], r);
                // The child's own rect gives its place across the group's direction; the cursor
                // gives the place along it.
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
                        // A row fills from the right edge: in a width of 300 with spacing 10,
                        // children of 80 and 60 land at x = 220 and x = 150.
                        c.x = cursor - s.x;
                        cursor -= s.x + lin->spacing;
                    }
                    // In a row, controlWidth stretches the height instead.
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
                // With width 320, right padding 10, cells of 90 and spacing 10, columns 0 and 1
                // start at x = 220 and x = 120.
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
            // Just the first child slides; other children of a scroll view stay where their rects
            // put them.
            if (scroll && kids[i] == node.child(0)) {
                // The content rests where its rect puts it; the offset slides it.
                Vec2 size = measure(*kids[i], r);
                Rect rest = resizeAroundPivot(c, size, kids[i]->rect.pivot);
                // Clamped for placing only: the stored offset is left as it is, even when the
                // content has become shorter.
                Vec2 off = clampOffset(scrollRange(node, r, rest), scroll->offset);
                Vec2 d = contentShift(node, off);
                double dx = d.x, dy = d.y;
                // At scale 2, a shift of 10.3 becomes round(20.6) / 2 = 10.5. A scale of 0 leaves
                // it unrounded.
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
    const LayoutResult* prev_;
    int fresh_ = 0;  // marked nodes above the one being placed
};

// Sorted by node address for the binary search in indexOf(); it must run again whenever `nodes`
// changes.
void LayoutResult::reindex() {
    index_.clear();
    index_.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) index_.emplace_back(nodes[i].node, static_cast<int>(i));
    std::sort(index_.begin(), index_.end());
}

int LayoutResult::indexOf(const Node* n) const {
    auto it = std::lower_bound(index_.begin(), index_.end(), n, [](const auto& e, const Node* key) { return e.first < key; });
    return it != index_.end() && it->first == n ? it->second : -1;
}

// One past the last node of the subtree.
int LayoutResult::subtreeEnd(std::size_t i) const {
    if (i < memo_.size()) return memo_[i].end;
    // Built by hand: walk on while the nodes descend from i.
    std::size_t end = i + 1;
    auto below = [&](std::size_t k) {
        for (int up = nodes[k].parent; up >= 0; up = nodes[up].parent)
            if (static_cast<std::size_t>(up) == i) return true;
        return false;
    };
    while (end < nodes.size() && below(end)) ++end;
    return static_cast<int>(end);
}

// Calls fittedSize(), which calls back here for children, so nested fitted groups are sized from
// the inside out.
Vec2 measure(const Node& node, const Rect& parentRect) { return fittedSize(node, node.rect.resolve(parentRect)); }

LayoutResult computeLayout(const Node& root, const Rect& canvas, const LayoutOptions& options) {
    LayoutResult out;
    // Read before the nodes are, so the next layout can tell which were marked since. A hidden
    // root gives an empty layout that still carries the stamp.
    out.stamp = Node::currentStamp();
    if (!root.activeSelf()) return out;
    LayoutBuilder(out, options).run(root, canvas);
    out.reindex();
    return out;
}

ScrollRange scrollRange(const Node& scrollNode, const Rect& viewport, const Rect& content) {
    ScrollRange range;
    auto* sv = scrollNode.get<ScrollView>();
    const Node* contentNode = scrollNode.child(0);
    if (!sv || !contentNode) return range;
    // Content that fits keeps the default range. For a viewport 500 high and content of 1200
    // resting at the same top, the range is 0 to 700.
    if (sv->vertical && content.h > viewport.h) {
        range.min.y = content.y - viewport.y;
        range.max.y = (content.y + content.h) - (viewport.y + viewport.h);
    }
    if (sv->horizontal && content.w > viewport.w) {
        if (readsLeftToRight(*contentNode)) {
            range.min.x = content.x - viewport.x;
            range.max.x = (content.x + content.w) - (viewport.x + viewport.w);
        } else {
            // Offset grows from the right edge: a viewport from 0 to 300 and content from -500 to
            // 300 give 0 to 500.
            range.min.x = (viewport.x + viewport.w) - (content.x + content.w);
            range.max.x = viewport.x - content.x;
        }
    }
    // std::clamp requires that the upper bound is not below the lower one.
    range.max.x = std::max(range.max.x, range.min.x);
    range.max.y = std::max(range.max.y, range.min.y);
    return range;
}

// Works out the rest rect from the content's own rect and fitted size, for callers that have only
// the viewport.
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

// An offset of 100 moves the content up by 100, and sideways by 100 to the right, or to the left
// if it reads left to right.
Vec2 contentShift(const Node& scrollNode, Vec2 offset) {
    const Node* content = scrollNode.child(0);
    bool ltr = content && readsLeftToRight(*content);
    return {ltr ? -offset.x : offset.x, -offset.y};
}

}  // namespace platform::render
