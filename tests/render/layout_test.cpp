/*
 * Builds small node trees, runs computeLayout on the root and compares the rectangles it returns
 * with ones worked out by hand in canvas units, where y grows downward. Nodes are looked up in the
 * result by address, so siblings may share a name. A result holds the places as they were when it
 * was computed, so a case that changes a field afterwards calls computeLayout again before
 * checking. The cases go from single anchored boxes to hidden nodes, grids, rows, lists and scroll
 * views.
 */
#include "platform/render/layout.h"

#include <gtest/gtest.h>

#include "platform/scene/ui.h"
#include "tree_builder.h"

namespace platform::render {
namespace {

using test::addBox;
using test::addFill;

// Compares within a hundredth of a unit, since anchors, pivots and scales are float products that
// need not land on exact values.
void expectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 0.01f);
    EXPECT_NEAR(got.y, want.y, 0.01f);
    EXPECT_NEAR(got.w, want.w, 0.01f);
    EXPECT_NEAR(got.h, want.h, 0.01f);
}

// A node absent from the result records a failure but does not end the case; the zero rect
// returned then lets the remaining checks still run.
Rect boundsOf(const LayoutResult& l, const Node& n) {
    auto* p = l.find(&n);
    EXPECT_NE(p, nullptr) << n.name();
    return p ? p->bounds : Rect{};
}

struct AnchorCase {
    const char* label;
    RectTransform t;
    Rect want;  // inside a 1000 x 500 parent at (100, 200)
};

// Size is the span between the anchors plus sizeDelta, and the pivot sits on its anchor point plus
// anchoredPosition. In the insets case the width is 1000 - 40 = 960 and the left edge 100 + 500 -
// 480 = 120; the height is 500 - 20 = 480 and the top 200 + 250 - 240 = 210.
TEST(Layout, AnchorsAndPivotsPlaceNodesOnTheCanvas) {
    const AnchorCase cases[] = {
        {"centre", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {1, 1}, 0}, {500, 400, 200, 100}},
        {"top right corner, pivot there",
         {{1, 0}, {1, 0}, {1, 0}, {-10, 20}, {200, 100}, {1, 1}, 0},
         {100 + 1000 - 10 - 200, 200 + 20, 200, 100}},
        {"bottom pivot moves with position",
         {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -30}, {100, 50}, {1, 1}, 0},
         {550, 200 + 500 - 30 - 50, 100, 50}},
        {"stretched with insets", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {1, 1}, 0}, {120, 210, 960, 480}},
        {"stretched across, fixed height at top",
         {{0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 80}, {1, 1}, 0},
         {100, 210, 1000, 80}},
    };
    for (const auto& c : cases) {
        Node root("root");
        Node& parent = addBox(root, "parent", {100, 200, 1000, 500});
        auto n = std::make_unique<Node>("n");
        n->rect = c.t;
        Node& node = parent.addChild(std::move(n));
        auto l = computeLayout(root);
        SCOPED_TRACE(c.label);
        expectRect(boundsOf(l, node), c.want);
    }
}

TEST(Layout, RootCoversTheCanvasAndScaleWorksAroundThePivot) {
    Node root("root");
    root.rect.sizeDelta = {10, 10};  // ignored: the root is the canvas
    Node& box = addBox(root, "box", {100, 100, 200, 100});
    box.rect.pivot = {0.5f, 0.5f};
    box.rect.anchoredPosition = {200, 150};  // centre at (200, 150)
    box.rect.scale = {2, 2};
    Node& inner = addBox(box, "inner", {0, 0, 50, 50});
    auto l = computeLayout(root);
    expectRect(boundsOf(l, root), kCanvas);
    // The pivot stays at (200, 150) while 200 x 100 doubles to 400 x 200, so the corner is at 200
    // - 200 = 0 and 150 - 100 = 50.
    expectRect(boundsOf(l, box), {0, 50, 400, 200});
    // Children inherit the scale: (100,100)-(150,150) in box space maps to (0,50)-(100,150).
    expectRect(boundsOf(l, inner), {0, 50, 100, 100});
}

TEST(Layout, HiddenNodesAreLeftOut) {
    Node root("root");
    Node& a = addBox(root, "a", {0, 0, 10, 10});
    Node& b = addBox(a, "b", {0, 0, 10, 10});
    // Only a is switched off, yet b under it drops out as well, leaving the root as the single
    // placed node.
    a.setActive(false);
    auto l = computeLayout(root);
    EXPECT_EQ(l.find(&a), nullptr);
    EXPECT_EQ(l.find(&b), nullptr);
    EXPECT_EQ(l.nodes.size(), 1u);
}

TEST(Layout, GridFillsRowsFromTheRightByDefault) {
    Node root("root");
    Node& grid = addBox(root, "grid", {0, 0, 1000, 100});
    auto& g = grid.add<GridLayout>();
    g.cellSize = {300, 200};
    g.spacing = {20, 10};
    g.padding[0] = 10;  // left
    g.padding[1] = 5;   // top
    g.padding[2] = 30;  // right
    g.padding[3] = 15;  // bottom
    Node* cells[5];
    for (int i = 0; i < 5; ++i) cells[i] = &addBox(grid, "c" + std::to_string(i), {0, 0, 1, 1});
    cells[4]->setActive(false);  // inactive cells take no place

    auto l = computeLayout(root);
    // (1000 - 40 + 20) / 320 = 3 columns; right to left from x = 1000 - 30.
    expectRect(boundsOf(l, *cells[0]), {670, 5, 300, 200});
    // Each step left is a cell plus its gap, 300 + 20: 670, 350, then 30, still clear of the left
    // padding of 10.
    expectRect(boundsOf(l, *cells[1]), {350, 5, 300, 200});
    expectRect(boundsOf(l, *cells[2]), {30, 5, 300, 200});
    // The fourth cell wraps to the right end of the next row, at 5 + 200 + 10 = 215.
    expectRect(boundsOf(l, *cells[3]), {670, 215, 300, 200});
    // Two rows: the grid's height follows them.
    expectRect(boundsOf(l, grid), {0, 0, 1000, 5 + 200 + 10 + 200 + 15});

    g.startCorner = Corner::TopLeft;
    // A set count replaces the one derived from the width, so the third cell wraps although three
    // would fit. From the top left, x starts at the left padding of 10 and steps by 320.
    g.columns = 2;
    l = computeLayout(root);
    expectRect(boundsOf(l, *cells[0]), {10, 5, 300, 200});
    expectRect(boundsOf(l, *cells[1]), {330, 5, 300, 200});
    expectRect(boundsOf(l, *cells[2]), {10, 215, 300, 200});
}

TEST(Layout, HorizontalRowsRunRightToLeftUnlessReversed) {
    Node root("root");
    Node& row = addBox(root, "row", {100, 0, 1000, 300});
    row.rect.pivot = {1, 0};  // grows to the left, as a right-to-left row does
    // Moving the pivot to the right edge needs the position moved too: 100 + 1000 = 1100.
    row.rect.anchoredPosition = {1100, 0};
    auto& lin = row.add<LinearLayout>();
    lin.vertical = false;
    lin.spacing = 10;
    lin.padding[2] = 20;  // right
    lin.padding[0] = 5;   // left
    Node& a = addBox(row, "a", {0, 40, 200, 100});
    Node& hidden = addBox(row, "hidden", {0, 0, 500, 100});
    // The hidden child must add neither its width of 500 nor a second gap to the row.
    hidden.setActive(false);
    Node& b = addBox(row, "b", {0, 0, 300, 100});

    auto l = computeLayout(root);
    // 20 + 200 + 10 + 300 + 5 wide, right edge kept at 1100.
    expectRect(boundsOf(l, row), {1100 - 535, 0, 535, 300});
    expectRect(boundsOf(l, a), {1100 - 20 - 200, 40, 200, 100});
    expectRect(boundsOf(l, b), {1100 - 20 - 200 - 10 - 300, 0, 300, 100});

    // Reversed, the row fills from its left edge at 1100 - 535 = 565: a starts after the padding
    // at 570, and b after a and one gap at 780.
    lin.reverse = true;
    l = computeLayout(root);
    expectRect(boundsOf(l, a), {1100 - 535 + 5, 40, 200, 100});
    expectRect(boundsOf(l, b), {1100 - 535 + 5 + 210, 0, 300, 100});
}

TEST(Layout, VerticalListsStackAndNestedRowsMeasureFirst) {
    Node root("root");
    Node& list = addBox(root, "list", {0, 100, 1440, 10});
    auto& lin = list.add<LinearLayout>();
    lin.spacing = 20;
    lin.padding[1] = 30;
    // Children get the list's inner width, 1440 - 40 - 40 = 1360, in place of the 100 they were
    // given.
    lin.controlWidth = true;
    lin.padding[0] = lin.padding[2] = 40;
    Node& header = addBox(list, "header", {0, 0, 100, 200});
    // Starts at zero height: stacked before its own rows were counted, it would leave the list at
    // 30 + 200 + 20 = 250 instead of 1250.
    Node& grid = addBox(list, "grid", {0, 0, 100, 0});
    auto& g = grid.add<GridLayout>();
    g.columns = 3;
    g.cellSize = {400, 500};
    for (int i = 0; i < 6; ++i) addBox(grid, "cell", {0, 0, 1, 1});

    auto l = computeLayout(root);
    expectRect(boundsOf(l, header), {40, 130, 1360, 200});
    // The grid is measured (two rows of 500) before it is stacked.
    expectRect(boundsOf(l, grid), {40, 350, 1360, 1000});
    expectRect(boundsOf(l, list), {0, 100, 1440, 30 + 200 + 20 + 1000});
}

TEST(Layout, ScrollContentMovesByItsOffsetAndIsClippedToTheViewport) {
    Node root("root");
    Node& view = addBox(root, "view", {0, 500, 1440, 1000});
    auto& sv = view.add<ScrollView>();
    // The zero height is replaced by the stacked items' 6 x 400 = 2400, which the scroll limits
    // depend on.
    Node& content = addBox(view, "content", {0, 0, 1440, 0});
    content.add<LinearLayout>();
    Node* items[6];
    for (int i = 0; i < 6; ++i) items[i] = &addBox(content, "item", {0, 0, 1440, 400});

    sv.offset = {0, 300};
    auto l = computeLayout(root);
    expectRect(boundsOf(l, content), {0, 200, 1440, 2400});
    const PlacedNode* first = l.find(items[0]);
    ASSERT_NE(first, nullptr);
    // The first item spans 200 to 600, so (10, 250) is inside its bounds yet above the clip that
    // starts at 500, while (10, 550) is inside both.
    EXPECT_TRUE(first->clipped);
    expectRect(first->clip, {0, 500, 1440, 1000});
    EXPECT_FALSE(first->visibleAt({10, 250}));  // scrolled above the viewport
    EXPECT_TRUE(first->visibleAt({10, 550}));

    // Offsets beyond the content are shown clamped: 2400 - 1000 at most, 0 at least.
    sv.offset = {0, 5000};
    l = computeLayout(root);
    expectRect(boundsOf(l, content), {0, 500 - 1400, 1440, 2400});
    sv.offset = {0, -50};
    l = computeLayout(root);
    expectRect(boundsOf(l, content), {0, 500, 1440, 2400});
}

TEST(Layout, HorizontalScrollOfARightToLeftRowRevealsTheLeft) {
    Node root("root");
    Node& view = addBox(root, "view", {0, 0, 1000, 300});
    auto& sv = view.add<ScrollView>();
    sv.horizontal = true;
    sv.vertical = false;
    Node& content = addBox(view, "row", {1000, 0, 0, 300});
    content.rect.pivot = {1, 0};
    auto& lin = content.add<LinearLayout>();
    lin.vertical = false;
    for (int i = 0; i < 5; ++i) addBox(content, "tile", {0, 0, 400, 300});

    // Five tiles of 400 growing left from x = 1000 span -1000 to 1000, the content rect passed
    // here. The right edges already meet, so the offset has no room below 0 and 1000 units above
    // it, the part hidden on the left.
    auto range = scrollRange(view, {0, 0, 1000, 300}, {-1000, 0, 2000, 300});
    EXPECT_FLOAT_EQ(range.min.x, 0);
    EXPECT_FLOAT_EQ(range.max.x, 1000);

    // Horizontal offsets add to x, while the vertical ones in the case above subtract from y.
    sv.offset = {250, 0};
    auto l = computeLayout(root);
    // At rest the row's right edge meets the viewport's; a positive offset slides it right.
    expectRect(boundsOf(l, content), {-1000 + 250, 0, 2000, 300});
}

}  // namespace
}  // namespace platform::render
