// The node tree: shown state, addressing by position and by name, layout maths.
#include <gtest/gtest.h>

#include "platform/scene/node.h"
#include "platform/scene/ui.h"

using namespace platform;

namespace {

// Checks nodes, layout and input fields built in memory, without an app or a scene. The tree used
// here is root with children a and b, where a holds x and y, and y holds a node named 7. The same
// node can therefore be reached as a/y/7 by name and as 0/1/0 by position.
std::unique_ptr<Node> tree() {
    auto root = std::make_unique<Node>("root");
    auto& a = root->addChild(std::make_unique<Node>("a"));
    a.addChild(std::make_unique<Node>("x"));
    a.addChild(std::make_unique<Node>("y")).addChild(std::make_unique<Node>("7"));
    root->addChild(std::make_unique<Node>("b"));
    return root;
}

TEST(Nodes, ShownMeansActiveWithEveryParentActive) {
    auto root = tree();
    Node* deep = root->find("a/y/7");
    ASSERT_NE(deep, nullptr);
    EXPECT_TRUE(deep->shown());
    root->find("a")->setActive(false);
    // Switching a parent off leaves the child's own flag alone; shown() works out the result from
    // the whole chain.
    EXPECT_TRUE(deep->activeSelf());
    EXPECT_FALSE(deep->shown());
    EXPECT_TRUE(root->find("b")->shown());
}

TEST(Nodes, PositionsAndNamesAddressElements) {
    auto root = tree();
    EXPECT_EQ(root->at("0/1/0"), root->find("a/y/7"));
    EXPECT_EQ(root->at("1"), root->find("b"));
    EXPECT_EQ(root->at("0/5"), nullptr);
    EXPECT_EQ(root->at("a"), nullptr) << "at() takes positions only";
    EXPECT_EQ(root->find("0/1"), root->find("a/y")) << "digits name a position when no child has that name";
    // The path leaves out the root's own name, so it can be handed back to find() on the root.
    EXPECT_EQ(root->find("a/y/7")->path(), "a/y/7");
    EXPECT_EQ(root->find("a/nope"), nullptr);
}

TEST(Nodes, RectTransformsPlaceByAnchorsAndPivot) {
    Rect parent{0, 0, 1000, 2000};
    struct Case {
        RectTransform t;
        Rect want;
    } cases[] = {
        {{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}}, {450, 975, 100, 50}},
        {{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}}, {20, 20, 960, 1960}},
        {{{1, 0}, {1, 0}, {1, 0}, {-10, 10}, {200, 100}}, {790, 10, 200, 100}},
        {{{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 220}}, {0, 1780, 1000, 220}},
    };
    // In the first row the anchors meet at (500, 1000) and half of 100 by 50 is taken off, giving
    // (450, 975). In the second the anchors span the parent, so -40 shrinks it to 960 by 1960. In
    // the third x is 1000 - 10 - 200 = 790. In the last y is 2000 - 220 = 1780.
    for (auto& c : cases) EXPECT_EQ(c.t.resolve(parent), c.want);
}

TEST(InputFields, DigitFieldsKeepDigitsAndTurnPersianDigitsToAscii) {
    Node n;
    auto& f = n.add<InputField>();
    f.contentType = ContentType::Digits;
    f.characterLimit = 11;
    std::vector<std::string> seen;
    f.onValueChanged.push_back([&](const std::string& t) { seen.push_back(t); });
    f.focus();
    f.insert("۰۹");
    // These two digits are the Arabic forms, a different set of code points from the Persian ones
    // above; both become ASCII, and the letter and the dash are dropped.
    f.insert("١٢a-");
    f.insert("x");  // nothing left after filtering: no change reported
    EXPECT_EQ(f.text, "0912");
    EXPECT_EQ(seen.size(), 2u);
    // Fourteen digits go in and the first eleven are kept.
    f.setText("۰۹۱۲۳۴۵۶۷۸۹۹۹۹");
    EXPECT_EQ(f.text, "09123456789") << "the limit holds for pasted text";
    f.backspace();
    EXPECT_EQ(f.text, "0912345678");
}

TEST(InputFields, DoneSubmitsAndEndsEditing) {
    Node n;
    auto& f = n.add<InputField>();
    int submits = 0, ends = 0;
    f.onSubmit.push_back([&](const std::string&) { ++submits; });
    f.onEndEdit.push_back([&](const std::string&) { ++ends; });
    f.focus();
    f.insert("سلام");
    // Four letters take eight bytes in UTF-8, so the caret counts characters, not bytes.
    EXPECT_EQ(f.caret, 4);
    f.submit();
    EXPECT_FALSE(f.isFocused());
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(ends, 1);
}

}  // namespace
