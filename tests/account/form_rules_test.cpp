// The rule tables every account form runs: rows read top to bottom, the first failing row
// alone speaks.
#include <gtest/gtest.h>

#include "account/form_rules.h"
#include "platform/scene/node.h"

using shop::account::FormRule;

namespace {

// Runs small rule tables against three bare nodes and checks which row firstFailing picks and
// which nodes formPasses switches on. A row whose first field is true is failing; its nodes are
// the marks to show and its text is the message. SetUp switches the three nodes off, so a node
// found active later was switched on by the call under test.
struct Marks : ::testing::Test {
    platform::Node a{"a"}, b{"b"}, panel{"panel"};
    void SetUp() override {
        a.setActive(false);
        b.setActive(false);
        panel.setActive(false);
    }
};

TEST_F(Marks, TheFirstFailingRowWinsOverLaterOnes) {
    // The second and third rows both fail. If the third were applied as well, "a" would become
    // active, which is what the check on "a" detects.
    const FormRule rules[] = {
        {false, {&a}, "first"},
        {true, {&b}, "second"},
        {true, {&a, &b}, "third"},
    };
    const FormRule* row = shop::account::firstFailing(rules);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->message, "second");

    EXPECT_FALSE(shop::account::formPasses(rules, &panel));
    EXPECT_FALSE(a.activeSelf()) << "only the failing row's marks show";
    EXPECT_TRUE(b.activeSelf());
    EXPECT_TRUE(panel.activeSelf()) << "its message opens the panel";
}

TEST_F(Marks, RowsWithoutMessageOrMarksStayQuiet) {
    const FormRule marksOnly[] = {{true, {&a}}};
    EXPECT_FALSE(shop::account::formPasses(marksOnly, &panel));
    EXPECT_TRUE(a.activeSelf());
    EXPECT_FALSE(panel.activeSelf()) << "no message, no panel";

    // The first table left "a" active, so it is cleared before the silent table runs.
    a.setActive(false);
    const FormRule silent[] = {{false, {&b}, "never"}, {true, {}}};
    EXPECT_FALSE(shop::account::formPasses(silent, &panel)) << "refused without a word";
    EXPECT_FALSE(a.activeSelf());
    EXPECT_FALSE(b.activeSelf());
    EXPECT_FALSE(panel.activeSelf());
}

TEST_F(Marks, AFormWithNoFailingRowPassesAndShowsNothing) {
    const FormRule rules[] = {{false, {&a}, "x"}, {false, {&b}, "y"}};
    EXPECT_EQ(shop::account::firstFailing(rules), nullptr);
    EXPECT_TRUE(shop::account::formPasses(rules, &panel));
    EXPECT_FALSE(a.activeSelf());
    EXPECT_FALSE(b.activeSelf());
    EXPECT_FALSE(panel.activeSelf());
}

}  // namespace
