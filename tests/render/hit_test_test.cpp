/*
 * Checks which node a tap at a canvas point reaches. Each test builds a small tree of boxes, lays
 * it out with computeLayout and asks hitTest for the topmost target, so the cases cover drawing
 * order, hidden and blocking layers, scrolled content and rotation. A hit is resolved to a node
 * through the layout it was found in. After a change to the tree the layout is computed anew, as
 * the tests do before each new question.
 */
#include "platform/render/hit_test.h"

#include <gtest/gtest.h>

#include "platform/scene/ui.h"
#include "tree_builder.h"

namespace platform::render {
namespace {

using test::addBox;

// Lays the tree out on each call, so changes made between two calls count. The returned pointer is
// to a node of the tree, and so outlives the local layout.
const Node* targetAt(const Node& root, Vec2 p) {
    auto l = computeLayout(root);
    return hitTest(l, p).targetNode(l);
}

TEST(HitTest, LaterSiblingsAreOnTopAndIconsTapTheirButton) {
    Node root("root");
    Node& under = addBox(root, "under", {0, 0, 500, 500});
    under.add<Button>();
    Node& over = addBox(root, "over", {250, 250, 500, 500});
    over.add<Button>();
    Node& icon = addBox(over, "icon", {10, 10, 50, 50});
    icon.add<Image>();

    EXPECT_EQ(targetAt(root, {100, 100}), &under);
    EXPECT_EQ(targetAt(root, {300, 300}), &over);
    // The icon covers 260 to 310 on both axes and has a picture but no button, so the hit passes
    // up to the button that holds it.
    EXPECT_EQ(targetAt(root, {265, 265}), &over);  // on the icon
    EXPECT_EQ(targetAt(root, {900, 900}), nullptr);
}

TEST(HitTest, HiddenSubtreesAndBackdropsStopTaps) {
    Node root("root");
    Node& button = addBox(root, "button", {0, 0, 500, 500});
    button.add<Button>();
    Node& panel = addBox(root, "panel", {0, 0, 1440, 2560});
    Node& overlayButton = addBox(panel, "overlayButton", {0, 0, 100, 100});
    overlayButton.add<Button>();

    // A hidden panel neither catches taps nor lets its children do so.
    panel.setActive(false);
    EXPECT_EQ(targetAt(root, {50, 50}), &button);

    // A shown panel's picture backdrop keeps taps off what lies under it.
    panel.setActive(true);
    panel.add<Image>();
    // This point is on the panel but off its button. The answer is no target at all, not the
    // covered button below.
    EXPECT_EQ(targetAt(root, {300, 300}), nullptr);
    EXPECT_EQ(targetAt(root, {50, 50}), &overlayButton);
}

TEST(HitTest, OpacityGroupsPassOrDisableTaps) {
    Node root("root");
    Node& button = addBox(root, "button", {0, 0, 500, 500});
    button.add<Button>();
    Node& layer = addBox(root, "layer", {0, 0, 500, 500});
    auto& group = layer.add<OpacityGroup>();
    Node& layerButton = addBox(layer, "layerButton", {0, 0, 500, 500});
    layerButton.add<Button>();

    // Letting taps through applies to the whole group: its button is passed over as well, though
    // it lies on top.
    group.blocksTaps = false;
    EXPECT_EQ(targetAt(root, {10, 10}), &button);

    group.blocksTaps = true;
    group.interactable = false;
    auto l = computeLayout(root);
    // The full hit is needed here, because the target alone does not tell whether it may react.
    Hit hit = hitTest(l, {10, 10});
    EXPECT_EQ(hit.targetNode(l), &layerButton);  // still on top, so it shields the button
    EXPECT_FALSE(hit.interactable);

    // The other way round: the group allows taps and the button itself does not. Either one is
    // enough to disable the hit.
    layerButton.get<Button>()->interactable = false;
    group.interactable = true;
    l = computeLayout(root);
    EXPECT_FALSE(hitTest(l, {10, 10}).interactable);
}

TEST(HitTest, ContentScrolledOutOfItsViewportCannotBeTapped) {
    Node root("root");
    Node& view = addBox(root, "view", {0, 1000, 1440, 500});
    view.add<ScrollView>().offset = {0, 400};
    Node& content = addBox(view, "content", {0, 0, 1440, 0});
    // The content box has no height of its own; the layout stacks the two children, so b starts
    // where a ends.
    content.add<LinearLayout>();
    Node& a = addBox(content, "a", {0, 0, 1440, 500});
    a.add<Button>();
    Node& b = addBox(content, "b", {0, 0, 1440, 500});
    b.add<Button>();

    // a spans 600..1100 on the canvas, only 1000..1100 inside the viewport.
    EXPECT_EQ(targetAt(root, {10, 700}), nullptr);
    EXPECT_EQ(targetAt(root, {10, 1050}), &a);
    // With the offset of 400, b spans 1100 to 1600, and the viewport shows it down to 1500.
    EXPECT_EQ(targetAt(root, {10, 1200}), &b);
}

TEST(HitTest, RotatedNodesAreHitInTheirOwnSpace) {
    Node root("root");
    Node& bar = addBox(root, "bar", {500, 500, 400, 40});
    bar.rect.pivot = {0.5f, 0.5f};
    // With the pivot in the middle, the position names the centre, so this is the same box as
    // before: 500 + 200 and 500 + 20. Turned by 90 degrees it spans 680 to 720 across and 320 to
    // 720 down.
    bar.rect.anchoredPosition = {700, 520};
    bar.rect.rotation = 90;
    bar.add<Button>();
    EXPECT_EQ(targetAt(root, {700, 350}), &bar);   // along the turned bar
    EXPECT_EQ(targetAt(root, {850, 520}), nullptr);  // where it was before turning
}

}  // namespace
}  // namespace platform::render
