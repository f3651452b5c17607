/*
 * Draws a laid-out scene tree with Cairo and Pango. A paint first works out where each node's
 * subtree ends in the flat node list, then recurses from node 0, culling against the scope,
 * compositing faded subtrees as layers and handing components to the draw helpers. Each helper
 * works in the node's local space; text and fields switch on to output pixels so glyphs are laid
 * out at their final size. Text placement is shared between drawing and extent measuring, so both
 * agree on where ink lands. The subtree ends and the painted count are members reset by each
 * paint, and recursion depends on them being filled first.
 */
#include "platform/render/painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/utf8_index.h"
#include "platform/scene/keyboard_focus.h"
#include "platform/util/utf8.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace platform::render {

double ownAlpha(const Node& node) {
    double a = 1;
    // Clamped so that an out-of-range group alpha cannot brighten or invert the layer. The button
    // factor multiplies on top: a group at 0.8 around a button that is not interactable gives 0.4.
    if (auto* group = node.get<OpacityGroup>()) a = std::clamp(group->alpha, 0.0f, 1.0f);
    // A button that cannot be pressed right now looks faded, as on phones.
    if (auto* button = node.get<Button>(); button && !button->interactable) a *= 0.5;
    return a;
}

namespace {

constexpr Color kAccent{251, 102, 0, 255};
constexpr Color kMuted{153, 153, 153, 255};
constexpr float kFieldPadding = 24;  // reference pixels between a field's edge and its text

void setColor(cairo_t* cr, Color c, double alpha = 1.0) {
    // The extra alpha scales the colour's own: a colour with a = 51 drawn at alpha 0.5 ends up at
    // 0.1.
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0 * alpha);
}

cairo_matrix_t toCairo(const Affine& a) {
    cairo_matrix_t m;
    // Cairo takes the x column first (xx, yx), then the y column (xy, yy), then the offset.
    // Swapping the middle two would turn rotations the other way.
    cairo_matrix_init(&m, a.xx, a.yx, a.xy, a.yy, a.x0, a.y0);
    return m;
}

Affine fromCairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

TextAlign toTextAlign(HAlign a) {
    switch (a) {
        case HAlign::Start: return TextAlign::Start;
        case HAlign::Center: return TextAlign::Center;
        case HAlign::End: return TextAlign::End;
        case HAlign::Left: return TextAlign::Left;
        case HAlign::Right: return TextAlign::Right;
    }
    return TextAlign::Start;
}

bool firstLineRtl(PangoLayout* layout) {
    // The first line alone decides the direction for the whole text, and a layout without lines
    // counts as left to right.
    return pango_layout_get_line_count(layout) > 0 &&
           pango_layout_line_get_resolved_direction(pango_layout_get_line_readonly(layout, 0)) == PANGO_DIRECTION_RTL;
}

// Left edge of a one-line text of `width` in a box of `boxW`, honouring direction.
double alignedX(TextAlign a, bool rtl, double width, double boxW) {
    bool right = false;
    switch (a) {
        // Text wider than the box gives a negative offset and overflows both sides equally: width
        // 140 in a box of 100 starts at -20.
        case TextAlign::Center: return (boxW - width) / 2;
        case TextAlign::Start: right = rtl; break;
        case TextAlign::End: right = !rtl; break;
        case TextAlign::Left: right = false; break;
        case TextAlign::Right: right = true; break;
    }
    return right ? boxW - width : 0;
}

double valignedY(VAlign v, double height, double boxH) {
    switch (v) {
        case VAlign::Top: return 0;
        case VAlign::Middle: return (boxH - height) / 2;
        case VAlign::Bottom: return boxH - height;
    }
    return 0;
}

// Moves the context so that one unit is one output pixel at the node's top-left corner;
// returns the scale that was factored out.
double toPixelSpace(cairo_t* cr, const Rect& local) {
    cairo_translate(cr, local.x, local.y);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The scale is read from the full matrix, so it includes both the node's world transform and
    // the canvas-to-output mapping. A scale of 0 leaves the matrix unscaled; callers must check
    // the result, and must have saved the context, since the change is not undone here.
    double s = fromCairo(m).uniformScale();
    if (s > 0) cairo_scale(cr, 1 / s, 1 / s);
    return s;
}

}  // namespace

void roundedRectPath(cairo_t* cr, const Rect& r, double radius) {
    // A radius above half the short side would make opposite corners overlap, so it is capped
    // there; a 100 x 40 box asked for 50 gets 20 and becomes a pill.
    double rad = std::clamp(radius, 0.0, std::min<double>(r.w, r.h) / 2);
    if (rad <= 0) {
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        return;
    }
    double x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    constexpr double pi = 3.14159265358979323846;
    // Without a new sub-path, Cairo would draw a line from the current point to the start of the
    // first arc. The arcs then run clockwise on screen from the top right, and Cairo joins each to
    // the next with a straight edge.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - rad, y0 + rad, rad, -pi / 2, 0);
    cairo_arc(cr, x1 - rad, y1 - rad, rad, 0, pi / 2);
    cairo_arc(cr, x0 + rad, y1 - rad, rad, pi / 2, pi);
    cairo_arc(cr, x0 + rad, y0 + rad, rad, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void Painter::paint(cairo_t* cr, const LayoutResult& layout, const PaintScope& scope) {
    painted_ = 0;
    if (layout.nodes.empty()) return;
    // Nodes come parents first, each subtree in one run: ends_[i] is one past node i's
    // last descendant, so its children are i + 1, ends_[i + 1], ... up to ends_[i].
    const int n = static_cast<int>(layout.nodes.size());
    ends_.resize(n);
    for (int i = 0; i < n; ++i) ends_[i] = i + 1;
    // Going backwards means a node's own end is final before it is passed to its parent, because
    // descendants have higher indices. For parents -1, 0, 1, 0 the ends become 4, 3, 3, 4, so node
    // 0's children are 1 and then ends_[1] = 3.
    for (int i = n - 1; i > 0; --i)
        if (int up = layout.nodes[i].parent; up >= 0) ends_[up] = std::max(ends_[up], ends_[i]);
    paintNode(cr, layout, 0, scope);
}

namespace {
bool overlaps(const Rect& a, const Rect& b) {
    // The comparisons are strict, so rects that merely share an edge do not overlap and a
    // neighbour of a dirty area is not repainted.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
Rect unite(const Rect& a, const Rect& b) {
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

void Painter::paintNode(cairo_t* cr, const LayoutResult& layout, int index, const PaintScope& scope) {
    const PlacedNode& p = layout.nodes[index];
    // Leaf here means no placed descendants in this layout, which is a separate question from the
    // node's own child count used further down.
    const bool leaf = ends_[index] == index + 1;
    const Node& node = *p.node;
    if (scope.reach && scope.dirty) {
        // Nothing of this subtree lands in the area being repainted.
        const Rect& reach = (*scope.reach)[index];
        bool needed = false;
        for (const Rect& d : *scope.dirty)
            if (overlaps(reach, d)) {
                needed = true;
                break;
            }
        if (!needed) return;
    } else if (scope.reach && leaf) {
        const Rect& reach = (*scope.reach)[index];
        // With reach but no dirty rects, a leaf whose reach is empty is skipped. Parents are not
        // skipped on this ground.
        if (!(reach.w > 0 && reach.h > 0)) return;
    }
    if (leaf && p.clipped && !scope.reach) {
        // A leaf scrolled out of its viewport draws nothing (with a scope, its reach,
        // ink included and clipped to the viewport, already says so).
        const Rect& b = p.bounds;
        const Rect& c = p.clip;
        if (b.x >= c.x + c.w || b.y >= c.y + c.h || b.x + b.w <= c.x || b.y + b.h <= c.y) return;
    }

    const double groupAlpha = ownAlpha(node);
    // Returns before any drawing or counting, so the whole subtree goes with the node, including a
    // focus ring.
    if (groupAlpha <= kInvisibleAlpha) return;
    bool pushed = false;
    if (groupAlpha < 0.998) {
        // Composite the subtree as one layer, limited to where it draws.
        Rect u = p.bounds;
        if (scope.reach) {
            u = (*scope.reach)[index];
        } else {
            // Children may lie outside their parent's box, so the layer has to cover the bounds of
            // every descendant, not just this node's.
            for (int k = index + 1; k < ends_[index]; ++k) u = unite(u, layout.nodes[k].bounds);
        }
        cairo_save(cr);
        cairo_rectangle(cr, u.x, u.y, u.w, u.h);
        cairo_clip(cr);
        cairo_push_group(cr);
        pushed = true;
    }

    // Counted after all the early returns, so culled and invisible nodes are left out.
    ++painted_;
    cairo_matrix_t base;
    cairo_get_matrix(cr, &base);
    cairo_save(cr);
    cairo_matrix_t world = toCairo(p.world);
    cairo_matrix_t full;
    // Cairo applies the first operand first: local to canvas by the node's world matrix, then
    // canvas to output by the base. Each node starts from the same base because the matrix is
    // restored before its children are painted, so parent transforms are not applied twice.
    cairo_matrix_multiply(&full, &world, &base);
    cairo_set_matrix(cr, &full);
    // The order is the stacking order: an image serves as the background for text or a field on
    // the same node.
    if (auto* img = node.get<Image>()) drawImage(cr, p, *img);
    if (auto* txt = node.get<Text>()) drawText(cr, p, *txt);
    if (auto* field = node.get<InputField>()) drawInputField(cr, p, *field);
    if (node.childCount() == 0) {
        // Sliders and toggles without child graphics get a built-in look.
        if (auto* s = node.get<Slider>()) drawSlider(cr, p, *s);
        if (auto* t = node.get<Toggle>()) drawToggle(cr, p, *t);
    }
    cairo_restore(cr);

    if (!leaf) {
        bool clip = node.get<ScrollView>() != nullptr;
        if (clip) {
            cairo_save(cr);
            // The clip rect is in canvas units, so it has to be set after the node's local matrix
            // has been restored. Cairo intersects clips, so a nested scroll view stays inside the
            // outer one too.
            cairo_rectangle(cr, p.clip.x, p.clip.y, p.clip.w, p.clip.h);
            cairo_clip(cr);
        }
        // Stepping by ends_ jumps from one direct child to the next; deeper nodes are reached by
        // the recursion.
        for (int k = index + 1; k < ends_[index]; k = ends_[k]) paintNode(cr, layout, k, scope);
        if (clip) cairo_restore(cr);
    }
    // Over the control's own children, so nothing it holds hides where the keyboard is.
    if (auto* ring = node.get<KeyboardFocus>(); ring && ring->on) {
        cairo_save(cr);
        // The local matrix was dropped before the children were painted, so the saved copy is set
        // again for the ring.
        cairo_set_matrix(cr, &full);
        drawFocusRing(cr, p);
        cairo_restore(cr);
    }

    if (pushed) {
        // Popping brings back the state from before the push, with the clip to the layer's area
        // still active. The final restore pairs with the save made ahead of that clip, so the
        // three calls must keep this order.
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, groupAlpha);
        cairo_restore(cr);
    }
}

void Painter::drawFocusRing(cairo_t* cr, const PlacedNode& p) {
    // Inside the control's bounds, so the ring repaints with the control itself: a dark
    // blue band with a white edge within, seen on the orange buttons and on white alike.
    const Rect& L = p.local;
    // The band shrinks with small controls. For a 240 x 48 box it is 8: the blue stroke is centred
    // 4 in and covers 0 to 8, and the white stroke, 4 wide and centred 10 in, covers 8 to 12. Both
    // radii shrink by the same inset to stay parallel to the image's corners.
    const double band = std::min({10.0, L.w / 6.0, L.h / 6.0});
    if (band <= 0.5) return;
    double radius = 0;
    if (auto* img = p.node->get<Image>()) radius = img->cornerRadius;
    Rect outer{static_cast<float>(L.x + band / 2), static_cast<float>(L.y + band / 2), static_cast<float>(L.w - band),
               static_cast<float>(L.h - band)};
    roundedRectPath(cr, outer, std::max(0.0, radius - band / 2));
    cairo_set_source_rgb(cr, 0.08, 0.32, 0.86);
    cairo_set_line_width(cr, band);
    cairo_stroke(cr);
    Rect inner{static_cast<float>(L.x + band * 1.25), static_cast<float>(L.y + band * 1.25),
               static_cast<float>(L.w - band * 2.5), static_cast<float>(L.h - band * 2.5)};
    roundedRectPath(cr, inner, std::max(0.0, radius - band * 1.25));
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, band / 2);
    cairo_stroke(cr);
}

Rect Painter::extentOf(const PlacedNode& p, const Affine& output) {
    const Rect box = p.bounds;
    auto* t = p.node->get<Text>();
    if (!t || t->text.empty() || t->color.a == 0) return box;
    // This must equal the scale drawText later reads from its context; a different one would lay
    // the text out at another size and the measured ink would not match what is painted.
    double s = (output * p.world).uniformScale();
    const Rect& L = p.local;
    if (s <= 0) return box;
    PlacedText pt = placeText(*t, s, L.w * s, L.h * s);
    constexpr double k = PANGO_SCALE;
    // Pango units become output pixels, the placement offset is added, and dividing by the scale
    // returns to local units. At scale 2, an offset of 10 and ink starting at -4 pixels put the
    // ink's left edge 3 units into the box.
    Rect ink{static_cast<float>(L.x + (pt.x + pt.ink.x / k) / s), static_cast<float>(L.y + (pt.y + pt.ink.y / k) / s),
             static_cast<float>(pt.ink.width / k / s), static_cast<float>(pt.ink.height / k / s)};
    if (ink.w <= 0 || ink.h <= 0) return box;
    return unite(box, p.world.mapBounds(ink));
}

void Painter::drawImage(cairo_t* cr, const PlacedNode& p, const Image& img) {
    if (img.color.a == 0) return;
    const Rect& L = p.local;
    if (L.w <= 0 || L.h <= 0) return;
    const Picture* pic = img.picture.get();
    bool usable = pic && pic->width > 0 && pic->height > 0 &&
                  pic->pixels.size() >= static_cast<std::size_t>(pic->width) * static_cast<std::size_t>(pic->height);
    // An image without a usable picture becomes a plain filled panel in its colour. The size check
    // also keeps later code from reading past the end of the pixel array.
    if (!usable) {
        setColor(cr, img.color);
        roundedRectPath(cr, L, img.cornerRadius);
        cairo_fill(cr);
        return;
    }

    Rect t = L;
    if (img.preserveAspect) {
        // The smaller ratio makes the whole picture fit, and the leftover space is split evenly. A
        // 50 x 50 picture in a 200 x 100 box is scaled by 2 and starts 50 units in.
        double k = std::min(L.w / pic->width, L.h / pic->height);
        float w = static_cast<float>(pic->width * k), h = static_cast<float>(pic->height * k);
        t = {L.x + (L.w - w) / 2, L.y + (L.h - h) / 2, w, h};
    }
    double alpha = img.color.a / 255.0;
    // The tint is kept opaque and the alpha applied while drawing. The cache key contains the
    // tint, so an alpha in it would create a new scaled copy for every step of a fade.
    Color tint{img.color.r, img.color.g, img.color.b, 255};

    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    Affine a = fromCairo(m);
    if (a.axisAligned() && a.xx > 0 && a.yy > 0) {
        // Blit a copy made at the drawn size, in output pixels.
        Vec2 o = a.apply({t.x, t.y});
        Vec2 e = a.apply({t.x + t.w, t.y + t.h});
        double ox = std::round(o.x), oy = std::round(o.y);
        // Measuring from the rounded origin makes both edges land on whole pixels: 10.4 to 20.6
        // starts at 10 with width 11 and ends at 21. Images sharing an edge therefore meet without
        // a gap.
        int w = static_cast<int>(std::lround(e.x - ox)), h = static_cast<int>(std::lround(e.y - oy));
        // The cache owns this surface, so it is not destroyed here. A null result, as for a size
        // that rounds to zero, draws nothing.
        cairo_surface_t* s = pictures_.scaled(img.picture, w, h, tint);
        if (!s) return;
        cairo_save(cr);
        // With the identity matrix one surface pixel covers one output pixel, so the copy is not
        // filtered a second time. The corner radius must then be scaled to pixels by hand.
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, s, ox, oy);
        roundedRectPath(cr, {static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(w), static_cast<float>(h)},
                        img.cornerRadius * a.xx);
        if (alpha >= 0.998) {
            cairo_fill(cr);
        } else {
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
        cairo_restore(cr);
        return;
    }

    // Rotated or mirrored: filter the original on the fly.
    cairo_surface_t* src = wrapPicture(*pic);
    cairo_save(cr);
    roundedRectPath(cr, t, img.cornerRadius);
    cairo_clip(cr);
    cairo_translate(cr, t.x, t.y);
    // After this scale one unit is one pixel of the original, which lets the source sit at 0, 0.
    // The clip was set before, in local units.
    cairo_scale(cr, t.w / pic->width, t.h / pic->height);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    // This surface is a temporary wrapper made for the call, unlike the cached copy above, and has
    // to be released here.
    cairo_surface_destroy(src);
    if (tint.r != 255 || tint.g != 255 || tint.b != 255) {
        // Rare path: approximate the tint by multiplying the covered area.
        cairo_save(cr);
        roundedRectPath(cr, t, img.cornerRadius);
        cairo_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        setColor(cr, tint, alpha);
        cairo_paint(cr);
        cairo_restore(cr);
    }
}

Painter::PlacedText Painter::placeText(const Text& t, double s, double boxW, double boxH) {
    PlacedText out;
    // A text bounded to a number of lines is laid out across its box even without `wrap`.
    const bool boxed = t.wrap || t.maxLines > 0;
    // Font size and box width are both in output pixels: size 20 in a 200-unit box at scale 1.5
    // becomes 30 in 300. A text that is not boxed uses width -1, so its key does not vary with the
    // box, while the minimum of 1 keeps a boxed width from being mistaken for that.
    TextKey key{t.text, t.font.empty() ? defaultFont_ : t.font, static_cast<float>(t.fontSize * s),
                boxed ? static_cast<float>(std::max(1.0, boxW)) : -1.0f, toTextAlign(t.align), t.bold, t.maxLines};
    out.layout = texts_.layout(key);
    pango_layout_get_extents(out.layout, &out.ink, &out.logical);
    constexpr double k = PANGO_SCALE;
    const PangoRectangle& ink = out.ink;
    const PangoRectangle& logical = out.logical;
    double lw = logical.width / k, lh = logical.height / k;
    // A boxed layout already received the box width and alignment through its key, so it starts at
    // 0. Otherwise the logical rect's own offset is subtracted so that its edge, not the layout
    // origin, lands on the aligned position.
    double x = boxed ? 0 : alignedX(key.align, firstLineRtl(out.layout), lw, boxW) - logical.x / k;
    double y = valignedY(t.valign, lh, boxH) - logical.y / k;
    if (ink.width > 0 && ink.height > 0) {
        // Aligning by the logical box alone lets ink that reaches past it (the dots over
        // a bold first letter, a long tail) leave the box and get cut by a viewport edge;
        // such ink moves back inside, as far as the box allows.
        double left = x + std::min(ink.x, logical.x) / k;
        double right = x + std::max(ink.x + ink.width, logical.x + logical.width) / k;
        // Only ink that fits is moved, so correcting one side cannot push out the other. With a
        // box of 100 and ink from 6 to 104, x drops by 4 and the ink spans 2 to 100. Wider text
        // keeps its alignment and overflows.
        if (right - left <= boxW) {
            if (right > boxW) x -= right - boxW;
            else if (left < 0) x -= left;
        }
        double top = y + std::min(ink.y, logical.y) / k;
        double bottom = y + std::max(ink.y + ink.height, logical.y + logical.height) / k;
        if (bottom - top <= boxH) {
            if (bottom > boxH) y -= bottom - boxH;
            else if (top < 0) y -= top;
        }
    }
    out.x = x;
    out.y = y;
    return out;
}

void Painter::drawText(cairo_t* cr, const PlacedNode& p, const Text& t) {
    if (t.text.empty() || t.color.a == 0) return;
    const Rect& L = p.local;
    cairo_save(cr);
    double s = toPixelSpace(cr, L);
    if (s <= 0) {
        cairo_restore(cr);
        return;
    }
    PlacedText pt = placeText(t, s, L.w * s, L.h * s);
    setColor(cr, t.color);
    // Pango's Cairo call takes the layout's top-left corner as the current point, not the
    // baseline, which is why placement works with box tops.
    cairo_move_to(cr, pt.x, pt.y);
    pango_cairo_show_layout(cr, pt.layout);
    cairo_restore(cr);
}

void Painter::drawInputField(cairo_t* cr, const PlacedNode& p, const InputField& f) {
    const Rect& L = p.local;
    bool empty = f.text.empty();
    std::string shown;
    // Masking keeps one bullet per character, so caret and selection positions counted in
    // characters still apply. Byte offsets must be taken from this string: each bullet is 3 bytes,
    // so caret 3 is byte 9.
    if (!empty) shown = f.masked ? repeatUtf8("\u25CF", utf8::length(f.text)) : f.text;
    const std::string& display = empty ? f.placeholder : shown;

    cairo_save(cr);
    Rect inner{L.x + kFieldPadding, L.y, std::max(0.0f, L.w - 2 * kFieldPadding), L.h};
    cairo_rectangle(cr, inner.x - 4, inner.y, inner.w + 8, inner.h);  // room for the caret
    cairo_clip(cr);
    double s = toPixelSpace(cr, inner);
    if (s <= 0) {
        cairo_restore(cr);
        return;
    }
    double boxW = inner.w * s, boxH = inner.h * s;
    // An empty field without a placeholder still lays out a space, so the caret gets a line
    // height. The width is reset to 0 below so that this space does not shift anything.
    TextKey key{display.empty() ? std::string(" ") : display, defaultFont_, static_cast<float>(f.fontSize * s), -1.0f,
                TextAlign::Start, false};
    PangoLayout* layout = texts_.layout(key);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    double lw = display.empty() ? 0 : logical.width / double(PANGO_SCALE);
    double lh = logical.height / double(PANGO_SCALE);
    bool rtl = firstLineRtl(layout);
    double x = alignedX(TextAlign::Start, rtl, lw, boxW) - logical.x / double(PANGO_SCALE);
    double y = valignedY(VAlign::Middle, lh, boxH) - logical.y / double(PANGO_SCALE);

    // Caret position inside the laid-out text (the placeholder never carries a caret).
    int textBytes = static_cast<int>(std::strlen(pango_layout_get_text(layout)));
    double caretX = rtl ? boxW : 0;
    const double cw = std::max(2.0, 3 * s);
    if (!empty) {
        int idx = std::min<int>(static_cast<int>(utf8::byteOffset(shown, f.caret)), textBytes);
        PangoRectangle strong;
        pango_layout_get_cursor_pos(layout, idx, &strong, nullptr);
        caretX = x + strong.x / double(PANGO_SCALE);
        if (idx >= textBytes && ink.width > 0) {
            // After the last letter the caret clears its ink too: final Persian letters
            // reach past their advance, and a caret on the logical edge covers them.
            double gap = cw / 2 + 1;
            if (rtl)
                caretX = std::min(caretX, x + ink.x / double(PANGO_SCALE)) - gap;
            else
                caretX = std::max(caretX, x + (ink.x + ink.width) / double(PANGO_SCALE)) + gap;
        }
        // Long text slides so the caret stays inside the field.
        if (f.focused() && lw > boxW) {
            // The shift is worked out afresh on each paint, from the aligned position. In a box of
            // 200 with the caret at 260, it is -60: text and caret move together and the caret
            // ends on the right edge.
            double shift = 0;
            if (caretX < 0) shift = -caretX;
            if (caretX > boxW) shift = boxW - caretX;
            x += shift;
            caretX += shift;
        }
    }

    if (!empty && f.focused() && f.selectionStart >= 0 && f.selectionStart != f.caret) {
        // The selection can extend either way from its start, so the ends are put in order before
        // being turned into bytes.
        int a = std::min(f.selectionStart, f.caret), b = std::max(f.selectionStart, f.caret);
        int ia = std::min<int>(static_cast<int>(utf8::byteOffset(shown, a)), textBytes);
        int ib = std::min<int>(static_cast<int>(utf8::byteOffset(shown, b)), textBytes);
        int* ranges = nullptr;
        int n = 0;
        // One selection can cover several separate stretches when text directions mix, so Pango
        // returns pairs of left and right edges in an array the caller must free. They are offset
        // by x after the slide, and filled before the text so the letters stay on top.
        pango_layout_line_get_x_ranges(pango_layout_get_line_readonly(layout, 0), ia, ib, &ranges, &n);
        cairo_set_source_rgba(cr, 0.26, 0.52, 0.96, 0.35);
        for (int i = 0; i < n; ++i)
            cairo_rectangle(cr, x + ranges[2 * i] / double(PANGO_SCALE), y + logical.y / double(PANGO_SCALE),
                            (ranges[2 * i + 1] - ranges[2 * i]) / double(PANGO_SCALE), lh);
        cairo_fill(cr);
        g_free(ranges);
    }

    if (!display.empty()) {
        setColor(cr, empty ? f.placeholderColor : f.textColor);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
    }

    if (f.focused()) {
        double cy = valignedY(VAlign::Middle, lh, boxH);
        setColor(cr, f.textColor);
        // The caret's centre is held between 0 and the box width, and the half that sticks out
        // uses the margin left in the clip. At scale 2 the caret is 6 pixels wide, so 3 stick out
        // into a margin of 8.
        cairo_rectangle(cr, std::clamp(caretX - cw / 2, -cw / 2, boxW - cw / 2), cy, cw, lh);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void Painter::drawSlider(cairo_t* cr, const PlacedNode& p, const Slider& s) {
    const Rect& L = p.local;
    float range = s.maxValue - s.minValue;
    // An empty or reversed range puts the knob at the start instead of dividing by zero or a
    // negative number.
    float f = range > 0 ? std::clamp((s.value - s.minValue) / range, 0.0f, 1.0f) : 0.0f;
    float knob = L.h / 2;
    float trackH = L.h * 0.3f;
    // The track is inset by half the height at each end, so the knob stays inside the box at both
    // extremes. A 200 x 40 slider at a quarter has a track of 160 starting at 20, a fill of 40,
    // and the knob centred at 60 with radius 18.
    Rect track{L.x + knob, L.y + (L.h - trackH) / 2, std::max(0.0f, L.w - 2 * knob), trackH};
    setColor(cr, {220, 220, 220, 255});
    roundedRectPath(cr, track, trackH / 2);
    cairo_fill(cr);
    setColor(cr, kAccent);
    roundedRectPath(cr, {track.x, track.y, track.w * f, track.h}, trackH / 2);
    cairo_fill(cr);
    double cx = track.x + track.w * f, cy = L.y + L.h / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, knob * 0.9, 0, 2 * 3.14159265358979323846);
    setColor(cr, {255, 255, 255, 255});
    // The path is kept after filling so that the outline can follow the same circle.
    cairo_fill_preserve(cr);
    setColor(cr, kMuted);
    cairo_set_line_width(cr, std::max(1.0f, L.h * 0.05f));
    cairo_stroke(cr);
}

void Painter::drawToggle(cairo_t* cr, const PlacedNode& p, const Toggle& t) {
    const Rect& L = p.local;
    setColor(cr, t.isOn ? kAccent : kMuted);
    roundedRectPath(cr, L, L.h / 2);
    cairo_fill(cr);
    // Mirrored for a right-to-left interface: "on" puts the knob at the left end.
    double r = L.h * 0.4;
    // The knob's centre is half the height from either end, leaving an even margin of a tenth of
    // the height. On a 100 x 50 toggle, the radius is 20 and the centre is at 25 when on and 75
    // when off.
    double cx = t.isOn ? L.x + L.h / 2 : L.x + L.w - L.h / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, L.y + L.h / 2, r, 0, 2 * 3.14159265358979323846);
    setColor(cr, {255, 255, 255, 255});
    cairo_fill(cr);
}

}  // namespace platform::render
