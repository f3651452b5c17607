/*
 * Builds a complete node tree in memory, with no files or network, so each build has the same
 * content. buildHomeFeed is the entry point: it positions nodes through place, fills them with
 * productTile and label, and hands back the root, which owns everything below it. Pictures are
 * computed pixel by pixel and held by shared pointers, so several nodes can show one picture.
 * Vertical positions count downwards from the top, and the fixed sizes are meant for a canvas 1440
 * units wide.
 */
#pragma once
// A scene shaped like the shop's home feed, built in code: a top bar, three sideways rows
// of six product tiles, a two-by-three grid and a tab bar with four icons.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace platform::render::bench {

// The parent takes ownership and the returned reference points into the tree. Where the two
// anchors coincide, size is the node's own size; where they lie apart, it is added to the span
// between them, so {-40, 70} across the full width means 40 narrower than the parent and 70 high.
inline Node& place(Node& parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos,
                   Vec2 size) {
    auto n = std::make_unique<Node>(name);
    n->rect.anchorMin = anchorMin;
    n->rect.anchorMax = anchorMax;
    n->rect.pivot = pivot;
    n->rect.anchoredPosition = pos;
    n->rect.sizeDelta = size;
    return parent.addChild(std::move(n));
}

// A soft two-colour gradient, standing in for a product photo.
inline PicturePtr gradientPicture(int w, int h, int seed) {
    auto p = std::make_shared<Picture>();
    p->width = w;
    p->height = h;
    // The cast comes first so that the product is computed in size_t rather than int.
    p->pixels.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The three channels stay within 20 to 220, 60 to 220 and 100 to 220, so none goes
            // negative or spills into its neighbour when shifted. Seed 0 at pixel (0, 0) gives
            // 120, 220 and 160, stored as 0xff78dca0.
            auto r = static_cast<std::uint32_t>(120 + 100 * std::sin(seed + x * 0.01));
            auto g = static_cast<std::uint32_t>(140 + 80 * std::cos(seed * 0.7 + y * 0.013));
            auto b = static_cast<std::uint32_t>(160 + 60 * std::sin(seed * 1.3 + (x + y) * 0.007));
            p->pixels[static_cast<std::size_t>(y) * w + x] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    return p;
}

// A white round glyph on transparent, for tab icons that the image colour tints.
inline PicturePtr iconPicture(int side) {
    auto p = std::make_shared<Picture>();
    p->width = p->height = side;
    p->pixels.resize(static_cast<std::size_t>(side) * side);
    float c = side / 2.0f, r = side * 0.4f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
            // Fades the edge over one pixel, measured from pixel centres. For side 128 the radius
            // is 51.2: a distance of 50.7 or less is opaque, 51.2 is half covered, and 51.7 or
            // more is clear.
            float a = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
            auto v = static_cast<std::uint32_t>(a * 255);
            // White with its colour already multiplied by alpha, so all four bytes are equal: half
            // coverage gives 127, stored as 0x7f7f7f7f.
            p->pixels[static_cast<std::size_t>(y) * side + x] = (v << 24) | (v << 16) | (v << 8) | v;
        }
    return p;
}

inline Text& label(Node& n, const std::string& s, float size, Color c, HAlign a = HAlign::Start, bool bold = false) {
    auto& t = n.add<Text>();
    t.text = s;
    t.fontSize = size;
    t.color = c;
    t.align = a;
    t.bold = bold;
    t.wrap = false;
    return t;
}

// Everything is laid out from the width, and the price ends at width + 120, so the height must be
// at least that. At 400 wide the picture spans 20 to 380, the name 390 to 460 and the price 460 to
// 520, inside 540; at 440 wide the price ends exactly at 560. The tile's own position is left at
// zero for the parent's layout to set.
inline void productTile(Node& parent, const std::string& name, const PicturePtr& picture, Vec2 size) {
    Node& tile = place(parent, "tile", {0, 0}, {0, 0}, {0, 0}, {0, 0}, size);
    auto& bg = tile.add<Image>();
    bg.color = {255, 255, 255, 255};
    bg.cornerRadius = 28;
    tile.add<Button>();
    Node& pic = place(tile, "picture", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 20}, {size.x - 40, size.x - 40});
    auto& img = pic.add<Image>();
    img.picture = picture;
    img.cornerRadius = 24;
    img.preserveAspect = true;
    Node& title = place(tile, "name", {0, 0}, {1, 0}, {0.5f, 0}, {0, size.x - 10}, {-40, 70});
    label(title, name, 40, {40, 40, 40, 255});
    Node& price = place(tile, "price", {0, 0}, {1, 0}, {0.5f, 0}, {0, size.x + 60}, {-40, 60});
    label(price, "۱۵۰,۰۰۰ تومان", 38, {251, 102, 0, 255}, HAlign::Start, true);
}

inline std::unique_ptr<Node> buildHomeFeed() {
    auto root = std::make_unique<Node>("canvas");
    root->add<Image>().color = {242, 242, 245, 255};
    const char* names[] = {"کیت ساختنی قلعه", "ماکت برج میلاد", "پازل سه بعدی", "کیت ربات", "ماکت کشتی", "خانه چوبی"};
    const char* sections[] = {"محبوب‌ترین‌ها", "جدیدترین‌ها", "پرفروش‌ترین‌ها"};

    // The 420 taken off the height is the top bar's 200 plus the tab bar's 220. On a canvas 2560
    // high the feed runs from 200 to 2340.
    Node& feed = place(*root, "feed", {0, 0}, {1, 1}, {0.5f, 0}, {0, 200}, {0, -420});
    feed.rect.anchoredPosition = {0, 200};
    feed.rect.pivot = {0.5f, 0};
    feed.add<ScrollView>();
    Node& content = place(feed, "content", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 0});
    auto& col = content.add<LinearLayout>();
    col.spacing = 30;
    col.padding[1] = 30;

    for (int s = 0; s < 3; ++s) {
        Node& header = place(content, "header", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {-60, 80});
        label(header, sections[s], 52, {20, 20, 20, 255}, HAlign::Start, true);
        Node& rowView = place(content, "row", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 560});
        auto& sv = rowView.add<ScrollView>();
        sv.horizontal = true;
        sv.vertical = false;
        // Anchored and pivoted at the right edge, so the row extends leftwards from there, as
        // right-to-left reading needs. Six tiles of 400 with five gaps of 24 make 2520, wider than
        // the canvas, which gives the row something to scroll.
        Node& row = place(rowView, "cards", {1, 0}, {1, 1}, {1, 0}, {0, 0}, {0, 0});
        auto& lin = row.add<LinearLayout>();
        lin.vertical = false;
        lin.spacing = 24;
        lin.padding[2] = 30;
        lin.padding[0] = 30;
        // Seeds run from 0 to 17 over the three rows and from 40 to 45 in the grid, so each of the
        // 24 tiles gets a picture of its own instead of sharing one.
        for (int k = 0; k < 6; ++k) productTile(row, names[k], gradientPicture(512, 512, s * 6 + k), {400, 540});
    }
    Node& grid = place(content, "grid", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 0});
    auto& g = grid.add<GridLayout>();
    g.columns = 3;
    // Three columns and two gaps take 1360 of the 1440 width, leaving 80 for the side padding.
    g.cellSize = {440, 560};
    g.spacing = {20, 20};
    g.padding[0] = g.padding[2] = 20;
    for (int k = 0; k < 6; ++k) productTile(grid, names[k], gradientPicture(512, 512, 40 + k), {440, 560});

    Node& top = place(*root, "topbar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 200});
    top.add<Image>().color = {251, 102, 0, 255};
    Node& title = place(top, "title", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-80, 0});
    label(title, "فروشگاه کیت", 64, {255, 255, 255, 255}, HAlign::Center, true);

    Node& tabs = place(*root, "tabs", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 220});
    tabs.add<Image>().color = {255, 255, 255, 255};
    auto icon = iconPicture(128);
    const char* tabNames[] = {"home", "bag", "account", "favorite"};
    for (int k = 0; k < 4; ++k) {
        // Right to left: home is the rightmost tab.
        float x = 1440 - 180 - 360 * k;
        // x is the tab's centre, since the pivot is in the middle: 1260, 900, 540 and 180, one per
        // quarter of the 1440 width. The 110 is half the bar's height.
        Node& tab = place(tabs, tabNames[k], {0, 0}, {0, 0}, {0.5f, 0.5f}, {x, 110}, {140, 140});
        tab.add<Button>();
        auto& img = tab.add<Image>();
        img.picture = icon;
        img.color = k == 0 ? Color{251, 102, 0, 255} : Color{153, 153, 153, 255};
    }
    return root;
}

}  // namespace platform::render::bench
