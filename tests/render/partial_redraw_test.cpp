// A frame repainted only where something changed must equal a frame drawn from scratch,
// pixel for pixel, whatever changed. Also: lists draw and lay out only what shows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>

#include "pixels.h"
#include "platform/render/renderer.h"
#include "platform/scene/ui.h"
#include "tree_builder.h"

namespace platform::render {
namespace {

using test::addBox;
using test::solidPicture;

Text& addText(Node& parent, const std::string& name, Rect r, const std::string& s, float size = 60) {
    auto& t = addBox(parent, name, r).add<Text>();
    t.text = s;
    t.fontSize = size;
    return t;
}

// A screen like the app's: a backdrop, a scrolled list of cards with pictures and texts,
// a sideways row inside it, a faded panel, a field, a turned badge and a bar on top.
std::unique_ptr<Node> buildScreen() {
    auto root = std::make_unique<Node>("root");
    addBox(*root, "backdrop", {0, 0, 1440, 2560}).add<Image>().color = {245, 245, 247, 255};
    Node& list = addBox(*root, "list", {0, 200, 1440, 2000});
    list.add<ScrollView>();
    Node& grid = addBox(list, "grid", {0, 0, 1440, 0});
    auto& g = grid.add<GridLayout>();
    g.cellSize = {1260, 380};
    g.spacing = {0, 40};
    g.padding[0] = g.padding[2] = 90;
    for (int i = 0; i < 12; ++i) {
        Node& card = addBox(grid, "card" + std::to_string(i), {0, 0, 1260, 380});
        auto& bg = card.add<Image>();
        bg.color = {255, 255, 255, 255};
        bg.cornerRadius = 36;
        card.add<Button>();
        auto& pic = addBox(card, "picture", {880, 10, 360, 360}).add<Image>();
        pic.picture = solidPicture(8, 8, 0xff3070c0u + static_cast<std::uint32_t>(i));
        pic.cornerRadius = 24;
        auto& name = addText(card, "name", {40, 20, 800, 120}, "کیت ساختنی شماره " + std::to_string(i + 1), 46);
        name.bold = true;
        name.align = HAlign::Right;
        addText(card, "price", {40, 200, 800, 100}, "۱۲۰٬۰۰۰ تومان", 44).color = {251, 102, 0, 255};
    }
    Node& row = addBox(*root, "row", {0, 2220, 1440, 160});
    row.add<ScrollView>() = [] {
        ScrollView s;
        s.horizontal = true;
        s.vertical = false;
        return s;
    }();
    Node& strip = addBox(row, "strip", {0, 0, 1440, 160});
    auto& h = strip.add<LinearLayout>();
    h.vertical = false;
    h.spacing = 20;
    for (int i = 0; i < 10; ++i) {
        Node& chip = addBox(strip, "chip" + std::to_string(i), {0, 0, 300, 140});
        chip.add<Image>().color = {static_cast<std::uint8_t>(40 + 20 * i), 120, 200, 255};
        addText(chip, "label", {0, 0, 300, 140}, "دسته " + std::to_string(i), 40).align = HAlign::Center;
    }
    Node& panel = addBox(*root, "panel", {200, 900, 1040, 500});
    panel.add<OpacityGroup>().alpha = 0.6f;
    panel.add<Image>().color = {30, 30, 30, 255};
    addText(panel, "message", {40, 40, 960, 420}, "پیام آزمایشی با چند کلمه که در دو سطر می‌شکند", 54).wrap = true;
    Node& field = addBox(*root, "field", {100, 60, 900, 120});
    field.add<Image>().color = {255, 255, 255, 255};
    auto& f = field.add<InputField>();
    f.placeholder = "جستجو";
    Node& badge = addBox(*root, "badge", {1150, 40, 200, 120});
    badge.rect.rotation = 12;
    badge.add<Image>().color = {251, 102, 0, 255};
    addText(badge, "count", {0, 0, 200, 120}, "۳", 60).align = HAlign::Center;
    Node& bar = addBox(*root, "bar", {0, 2400, 1440, 160});
    bar.add<Image>().color = {255, 255, 255, 230};
    addText(bar, "title", {0, 0, 1440, 160}, "پیشنهادهای ویژه", 56).bold = true;
    return root;
}

int differingPixels(const Renderer& a, const Renderer& b) {
    int diff = 0;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.pixels() + static_cast<std::ptrdiff_t>(y) * a.stride(),
                        b.pixels() + static_cast<std::ptrdiff_t>(y) * b.stride(), a.width() * 4) != 0)
            for (int x = 0; x < a.width(); ++x)
                if (!(test::pixelAt(a, x, y) == test::pixelAt(b, x, y))) ++diff;
    return diff;
}

struct Change {
    const char* label;
    std::function<void(Node&)> apply;
    bool small;          // repainted area well under the whole image
    bool moves = false;  // what was drawn in a viewport is moved along, not repainted
    std::function<void(Node&)> before = {};  // done before the first frame
    std::int64_t movedMore = 0;  // output pixels moved, more than this
};

// A scroll offset written as the input layer and the carousel write it.
ScrollView& scrollOf(Node& root, const char* path) {
    Node* n = root.find(path);
    n->markScrolled();
    return *n->get<ScrollView>();
}

// A node about to be written directly, marked as changed.
Node& written(Node& root, const char* path) {
    Node* n = root.find(path);
    n->markDirty();
    return *n;
}

TEST(PartialRedraw, RepaintedFramesEqualFullRedraws) {
    const Change changes[] = {
        {"text", [](Node& r) { r.find("list/grid/card1/name")->get<Text>()->set("نام دیگر"); }, true},
        {"colour", [](Node& r) { r.find("list/grid/card2")->get<Image>()->setColor({200, 230, 255, 255}); }, true},
        {"picture", [](Node& r) { r.find("list/grid/card0/picture")->get<Image>()->setPicture(solidPicture(4, 4, 0xffff0000u)); },
         true},
        {"moved", [](Node& r) { written(r, "list/grid/card3/picture").rect.anchoredPosition.x -= 300; }, true},
        {"hidden", [](Node& r) { r.find("list/grid/card1")->setActive(false); }, false},
        {"panel hidden", [](Node& r) { r.find("panel")->setActive(false); }, true},
        {"added", [](Node& r) { addBox(r, "toast", {300, 1600, 840, 140}).add<Image>().color = {0, 150, 80, 255}; }, true},
        {"destroyed", [](Node& r) { r.destroyChild(*r.find("badge")); }, true},
        {"opacity", [](Node& r) { written(r, "panel").get<OpacityGroup>()->alpha = 0.2f; }, true},
        {"disabled", [](Node& r) { written(r, "list/grid/card0").get<Button>()->interactable = false; }, true},
        {"restacked",
         [](Node& r) {
             Node& panel = *r.find("panel");
             r.addChild(r.detach(panel), 1);  // now under the list
         },
         true},
        {"turned", [](Node& r) { written(r, "badge").rect.rotation = -20; }, true},
        {"focused and typed",
         [](Node& r) {
             auto* f = r.find("field")->get<InputField>();
             f->focus();
             f->insert("کیت");
         },
         true},
        {"scrolled", [](Node& r) { scrollOf(r, "list").offset.y = 333; }, true, true},
        {"scrolled sideways", [](Node& r) { scrollOf(r, "row").offset.x = -250; }, true, true},
        {"scrolled, marked as a change", [](Node& r) { written(r, "list").get<ScrollView>()->offset.y = 333; }, true, true},
        {"scrolled and changed",
         [](Node& r) {
             scrollOf(r, "list").offset.y = 120;
             r.find("list/grid/card2/name")->get<Text>()->set("تغییر همراه با پیمایش");
             r.find("list/grid/card3")->setActive(false);
             r.find("bar")->get<Image>()->setColor({250, 250, 200, 255});
         },
         false, true},
        // 446 of the viewport's 540 columns keep their pixels: 59 whole rows, and its two
        // partly covered edge rows too, whose cover is alike but at the corners.
        {"scrolled over rounded corners", [](Node& r) { scrollOf(r, "row").offset.x = -250; }, true, true,
         [](Node& r) {
             auto& bg = r.find("row")->add<Image>();
             bg.color = {90, 60, 160, 255};
             bg.cornerRadius = 60;
         },
         446 * 59},
        // A rounded backdrop a little taller than the view, whose tiny corners lie in the
        // top edge row outside the viewport: no spot repaints them, so the edge rows are painted.
        {"scrolled over corners outside the view", [](Node& r) { scrollOf(r, "row").offset.x = -250; }, true, true,
         [](Node& r) {
             Node& back = r.addChild(std::make_unique<Node>("back"), 2);
             back.rect.anchorMin = back.rect.anchorMax = back.rect.pivot = {0, 0};
             back.rect.anchoredPosition = {0, 2218.8f};
             back.rect.sizeDelta = {1440, 161.6f};
             auto& bg = back.add<Image>();
             bg.color = {90, 60, 160, 255};
             bg.cornerRadius = 1;
         }},
        // A faint shade along the list's top edge and a divider across its middle, drawn
        // under the list: thin fills, repainted where they are and where their pixels went,
        // while the rest of the viewport (625 of 750 rows) moves.
        {"scrolled over thin translucent fills", [](Node& r) { scrollOf(r, "list").offset.y = 333; }, true, true,
         [](Node& r) {
             for (auto [name, y, h] : {std::tuple{"shade", 200.0f, 6.0f}, std::tuple{"divider", 1300.5f, 3.0f}}) {
                 Node& n = r.addChild(std::make_unique<Node>(name), 1);
                 n.rect.anchorMin = n.rect.anchorMax = n.rect.pivot = {0, 0};
                 n.rect.anchoredPosition = {0, y};
                 n.rect.sizeDelta = {1440, h};
                 n.add<Image>().color = {0, 0, 0, 10};
             }
         },
         540 * 600},
        // The list's viewport keeps 540 x 625 of its 750 rows after a 125 px scroll: only
        // with the row's pixels moved too does the frame move more than that. A tag lies
        // over the row, and the faded panel over the list.
        {"two views scrolled at once",
         [](Node& r) {
             scrollOf(r, "list").offset.y = 333;
             scrollOf(r, "row").offset.x = -250;
         },
         true, true, [](Node& r) { addBox(r, "tag", {1180, 2250, 200, 90}).add<Image>().color = {20, 20, 20, 255}; },
         540 * 625},
        // The row's top edge is a partly covered pixel row; a box drawn before it ends in
        // that pixel row, just short of the row itself.
        {"scrolled sideways under a neighbour's edge", [](Node& r) { scrollOf(r, "row").offset.x = -250; }, true, true,
         [](Node& r) {
             auto box = std::make_unique<Node>("neighbour");
             Node& n = r.addChild(std::move(box), 2);
             n.rect.anchorMin = n.rect.anchorMax = n.rect.pivot = {0, 0};
             n.rect.anchoredPosition = {500, 2150};
             n.rect.sizeDelta = {200, 69.8f};
             n.add<Image>().color = {20, 20, 20, 255};
         }},
        {"scrolled under a picture", [](Node& r) {
             r.find("backdrop")->get<Image>()->setPicture(solidPicture(2, 2, 0xffeeddccu));
             scrollOf(r, "list").offset.y = 200;
         }, false},
        {"wrapped text grew", [](Node& r) { written(r, "panel/message").get<Text>()->text += " و باز هم بیشتر"; }, true},
        {"overflowing text",
         [](Node& r) {
             auto* t = written(r, "bar/title").get<Text>();
             t->wrap = false;
             t->text = "عنوانی بسیار بلند که از کادر خود بیرون می‌زند و باز هم ادامه دارد";
         },
         true},
        {"everything hidden", [](Node& r) { r.setActive(false); }, false},
        {"grid cell size", [](Node& r) { written(r, "list/grid").get<GridLayout>()->cellSize.y = 300; }, false},
        // Each frame lays out and compares again only what was marked and what it moved;
        // these are the ways a kept subtree could wrongly keep its old place or look.
        {"deep change beside a scroll", [](Node& r) {
             scrollOf(r, "row").offset.x = -250;
             r.find("list/grid/card4/price")->get<Text>()->set("۹۰٬۰۰۰ تومان");
         }, true, true},
        {"parent moved", [](Node& r) { written(r, "badge").rect.anchoredPosition.x -= 200; }, true},
        // chip5, on screen beside it, moves along unmarked.
        {"sibling grew in a row", [](Node& r) { written(r, "row/strip/chip6").rect.sizeDelta.x = 420; }, true},
        {"child written, ancestor marked",
         [](Node& r) {
             r.find("list/grid/card3/price")->get<Text>()->color = {0, 120, 0, 255};
             r.find("list/grid/card3/picture")->rect.anchoredPosition.y += 40;
             r.find("list/grid/card3")->markDirty();
         },
         true},
        {"ancestor faded and hidden at once",
         [](Node& r) {
             written(r, "panel").get<OpacityGroup>()->alpha = 0.9f;
             r.find("list/grid/card1")->setActive(false);
         },
         false},
        {"ancestor shown again", [](Node& r) { r.find("panel")->setActive(true); }, true, false,
         [](Node& r) { r.find("panel")->setActive(false); }},
        {"deep node removed", [](Node& r) { r.find("list/grid/card2")->destroyChild(*r.find("list/grid/card2/picture")); },
         true},
        {"moved to another parent",
         [](Node& r) {
             Node& chip = *r.find("row/strip/chip2");
             r.find("list/grid/card0")->addChild(chip.parent()->detach(chip));
         },
         true},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.label);
        auto root = buildScreen();
        if (c.before) c.before(*root);
        Renderer partial(540, 960);
        std::uint64_t rev = 1;
        ASSERT_TRUE(partial.render(*root, rev));
        c.apply(*root);
        ASSERT_TRUE(partial.render(*root, ++rev));
        const auto stats = partial.lastFrame();
        if (c.small) {
            EXPECT_FALSE(stats.full);
            EXPECT_LT(stats.pixels, 540 * 960 * 2 / 3);
        }
        if (c.moves) {
            EXPECT_GT(stats.moved, c.movedMore);
        }
        Renderer reference(540, 960);
        ASSERT_TRUE(reference.render(*root, rev));
        EXPECT_EQ(differingPixels(partial, reference), 0);
    }
}

TEST(PartialRedraw, NothingVisibleChangedDrawsNothing) {
    auto root = buildScreen();
    Renderer r(540, 960);
    ASSERT_TRUE(r.render(*root, 1));
    // A revision bump with nothing visible changed, and a change out of sight.
    EXPECT_FALSE(r.render(*root, 2));
    root->find("list/grid/card11/name")->get<Text>()->set("زیر لبه");
    EXPECT_FALSE(r.render(*root, 3));
    root->find("list/grid/card0/price")->get<Text>()->set("۹۹ تومان");
    EXPECT_TRUE(r.render(*root, 4));
    EXPECT_FALSE(r.lastFrame().full);
    r.setOutputSize(1080, 1920);
    EXPECT_TRUE(r.render(*root, 4));
    EXPECT_TRUE(r.lastFrame().full);
}

// A frame lays out and compares again only the marked nodes and the way up to them; the
// rest keeps its place and look from the frame before, and changes inside it still show.
TEST(PartialRedraw, OnlyWhatWasMarkedIsLaidOutAgain) {
    auto root = buildScreen();
    Renderer r(540, 960);
    ASSERT_TRUE(r.render(*root, 1));
    const int all = r.lastFrame().laidOut;
    ASSERT_GT(all, 40);

    // root, list, grid, card1 and its name; the other cards, the row and the rest are kept.
    root->find("list/grid/card1/name")->get<Text>()->set("نام دیگر");
    ASSERT_TRUE(r.render(*root, 2));
    EXPECT_EQ(r.lastFrame().laidOut, all);
    EXPECT_EQ(r.lastFrame().placed, 5);
    EXPECT_EQ(r.lastFrame().compared, 5);

    // Inside a kept subtree: card2's picture moves 100 units left of where it was.
    Node& picture = *root->find("list/grid/card2/picture");
    const float x = r.layout().find(&picture)->bounds.x;
    picture.rect.anchoredPosition.x -= 100;
    picture.markDirty();
    ASSERT_TRUE(r.render(*root, 3));
    EXPECT_FLOAT_EQ(r.layout().find(&picture)->bounds.x, x - 100);

    // A scroll that still lands on the same output pixels (a tenth of a unit is 0.04 px
    // here) is no frame at all: only the row and the root are placed, nothing compared.
    root->find("row")->get<ScrollView>()->offset.x = -0.1f;
    root->find("row")->markScrolled();
    EXPECT_FALSE(r.render(*root, 4));
    EXPECT_EQ(r.lastFrame().placed, 2);
    EXPECT_EQ(r.lastFrame().compared, 0);
    // Three more units move the row by a whole pixel.
    root->find("row")->get<ScrollView>()->offset.x = -3;
    root->find("row")->markScrolled();
    EXPECT_TRUE(r.render(*root, 5));
    EXPECT_GT(r.lastFrame().moved, 0);
    Renderer reference(540, 960);
    ASSERT_TRUE(reference.render(*root, 5));
    EXPECT_EQ(differingPixels(r, reference), 0);
}

// A list of many cards costs what shows: cards below the fold are neither laid out nor
// painted, and scrolling brings the next ones in.
TEST(PartialRedraw, OffScreenCardsAreNeitherLaidOutNorPainted) {
    Node root("root");
    Node& list = addBox(root, "list", {0, 0, 1440, 2560});
    auto& sv = list.add<ScrollView>();
    Node& column = addBox(list, "column", {0, 0, 1440, 0});
    column.add<LinearLayout>().spacing = 40;
    for (int i = 0; i < 1000; ++i) {
        Node& card = addBox(column, "card" + std::to_string(i), {0, 0, 1440, 400});
        card.add<Image>().color = {255, 255, 255, 255};
        addText(card, "name", {40, 40, 1000, 100}, "کارت " + std::to_string(i));
    }
    Renderer r(540, 960);
    ASSERT_TRUE(r.render(root, 1));
    // 2560 / 440 per card: cards 0..5 show, 6 touches the margin; the root, the list and
    // the column are the other three nodes.
    const auto& l = r.layout();
    EXPECT_NE(l.find(column.child(0)), nullptr);
    EXPECT_NE(l.find(column.child(5)->child(0)), nullptr);
    EXPECT_EQ(l.find(column.child(8)), nullptr);
    EXPECT_EQ(l.find(column.child(999)), nullptr);
    EXPECT_LE(r.lastFrame().laidOut, 3 + 2 * 7);
    EXPECT_LE(r.lastFrame().painted, 3 + 2 * 7);

    sv.offset.y = 440 * 500;
    list.markScrolled();
    ASSERT_TRUE(r.render(root, 2));
    EXPECT_EQ(r.layout().find(column.child(0)), nullptr);
    EXPECT_NE(r.layout().find(column.child(500)), nullptr);
    EXPECT_LE(r.lastFrame().laidOut, 3 + 2 * 8);

    // With culling off, every card has its place (tools look up hidden targets this way).
    LayoutOptions all;
    all.cullClipped = false;
    EXPECT_NE(computeLayout(root, kCanvas, all).find(column.child(999)), nullptr);
}

}  // namespace
}  // namespace platform::render
