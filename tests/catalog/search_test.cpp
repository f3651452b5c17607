// The suggestion trigger and the two search lists.
#include "tests/catalog/catalog_fixture.h"

#include <functional>

#include "catalog/search_state.h"
#include "platform/render/layout.h"

using namespace catalog_test;
using platform::Node;

namespace {

// Each test starts with "main" open, the field focused and the home feed's rules still in place.
// Those rules have no entry for "/search", so a search stays pending until the test answers it,
// and the test can check the state before the reply.
struct Search : CatalogTest {
    void SetUp() override {
        CatalogTest::SetUp();
        quietHome();
        openMain();
        f.frames();
        input().focus();
    }
    platform::InputField& input() { return *f.node("canvas/searchobj/bar/field/input")->get<platform::InputField>(); }
    Node* suggestions() { return f.node("canvas/searchobj/suggestions/list"); }
};

// One edit of the field, then a frame; the number of searches it sent.
struct Edit {
    // Type inserts at the cursor, Delete removes one character and ignores `text`, and Paste
    // replaces the field's whole text instead of adding to it. That is why pasting "a" over a
    // typed "a" counts as no change.
    enum Kind { Type, Delete, Paste } kind;
    std::string text;  // typed or pasted text
};

// Latin text starts at the field's left edge, where the overlay's buttons sit: the text's
// box must keep clear of them.
TEST_F(Search, TheTypedTextLiesClearOfTheOverlaysButtons) {
    Node* overlay = f.node("canvas/searchobj");
    overlay->setActive(true);
    auto layout = platform::render::computeLayout(*overlay);
    const auto* text = layout.find(f.node("canvas/searchobj/bar/field/input"));
    ASSERT_NE(text, nullptr);
    for (const char* button : {"canvas/searchobj/bar/go", "canvas/searchobj/bar/close"}) {
        const auto* b = layout.find(f.node(button));
        ASSERT_NE(b, nullptr) << button;
        // The text may begin exactly at a button's right edge but not before it: a button at x 10
        // and 40 wide needs the text at 50 or further right.
        EXPECT_GE(text->bounds.x, b->bounds.x + b->bounds.w) << button;
    }
}

TEST_F(Search, EachOneCharacterChangeOfAShortTextSendsOneSearch) {
    struct Case {
        const char* what;
        std::vector<Edit> edits;
        std::size_t searches;
    };
    const std::string five = "ماکتچ";
    // Only the total of a case is checked; the sums show how it comes about. Pasting five letters
    // sends one search and the deletions down to 4, 3, 2 and 1 letters send four, while the one
    // that empties the field sends none. Length is not counted in bytes or code points: "a" plus
    // the emoji is five bytes and two code points, but three UTF-16 units, so it searches like
    // "abc" and not like "ab".
    const Case cases[] = {
        {"typing five letters", {{Edit::Type, "م"}, {Edit::Type, "ا"}, {Edit::Type, "ک"}, {Edit::Type, "ت"}, {Edit::Type, "چ"}}, 5},
        {"deleting them again", {{Edit::Paste, five}, {Edit::Delete, ""}, {Edit::Delete, ""}, {Edit::Delete, ""}, {Edit::Delete, ""}, {Edit::Delete, ""}}, 1 + 4},
        {"pasting two characters", {{Edit::Paste, "ab"}}, 0},
        {"pasting three characters", {{Edit::Paste, "abc"}}, 1},
        {"pasting twelve", {{Edit::Paste, "abcdefghijkl"}}, 0},
        {"eleven, twelve, eleven, ten", {{Edit::Paste, "abcdefghijk"}, {Edit::Type, "l"}, {Edit::Delete, ""}, {Edit::Delete, ""}}, 1 + 0 + 0 + 1},
        {"an unchanged text sends nothing more", {{Edit::Type, "a"}, {Edit::Paste, "a"}}, 1},
        {"letters outside the basic plane count two", {{Edit::Paste, "a\xF0\x9F\x98\x80"}}, 1},  // length 3
    };
    for (const auto& c : cases) {
        // Emptying the field and running a frame before the count is read gives every case the
        // same start, and keeps whatever the clearing sends out of its total.
        input().setText("");
        f.frames();
        const auto before = sent("/search");
        for (const auto& e : c.edits) {
            if (e.kind == Edit::Type) input().insert(e.text);
            if (e.kind == Edit::Delete) input().backspace();
            if (e.kind == Edit::Paste) input().setText(e.text);
            f.frames();
            f.frames();  // a second frame with the same text sends nothing
        }
        EXPECT_EQ(sent("/search") - before, c.searches) << c.what;
    }
}

TEST_F(Search, SuggestionsListNamesAndOpenTheProduct) {
    input().setText("abc");
    f.frames();
    const auto request = f.transport.requestsTo("/search").back();
    EXPECT_EQ(request.field("txt"), "abc");
    EXPECT_TRUE(request.hasField("limit") && request.hasField("offset"));
    EXPECT_FALSE(suggestions()->activeSelf()) << "hidden until filled";
    answer("/search", listReply({record("5"), record("6")}));
    f.frames();
    ASSERT_EQ(suggestions()->childCount(), 2u);
    EXPECT_TRUE(suggestions()->activeSelf());
    EXPECT_EQ(text(suggestions()->child(1)), "کیت 6");

    tap(suggestions()->child(1));
    EXPECT_TRUE(f.app->state().get<shop::catalog::SearchState>().searchbool);
    EXPECT_FALSE(f.node("canvas/searchobj")->activeSelf());
    EXPECT_EQ(f.prefs.getString("productinformationtxt"), "6");
    // The home feed's rules cover this path too, so the latest request is the one to look at.
    EXPECT_EQ(f.transport.requestsTo("/product_info").back().field("id"), "6") << "the product panel opened";
}

TEST_F(Search, NotFoundNoticeOnlyForAFailedStatus) {
    input().setText("abc");
    f.frames();
    // The failure is in the reply's own "status" field; `answer` sends it with HTTP 200.
    answer("/search", listReply({}, "404"));
    f.frames();
    EXPECT_TRUE(f.node("canvas/searchobj/notobj")->activeSelf());
    // Going from "abc" to "ab" is a one-character change, so it sends a search; "ab" pasted into
    // an empty field would send none and leave nothing to answer.
    input().setText("ab");
    f.frames();
    answer("/search", listReply({}));
    f.frames();
    EXPECT_FALSE(f.node("canvas/searchobj/notobj")->activeSelf());
    EXPECT_FALSE(suggestions()->activeSelf()) << "an empty success shows neither entries nor the notice";
}

TEST_F(Search, AfterASuggestionTheLayoutButtonsListTheSearchResults) {
    picturesServed();
    // Sets by hand the flag that tapping a suggestion sets.
    f.app->state().get<shop::catalog::SearchState>().searchbool = true;
    input().setText("abc");
    f.frames();
    answer("/search", listReply({}));
    f.frames();
    controller<shop::getproduct>().changedesignsmall();
    EXPECT_EQ(sent("/products"), 0u);
    // The first search has been answered, so this reply can only reach the one the layout button
    // sent.
    answer("/search", listReply({record("1"), record("2")}));
    f.frames(4);
    Node* grid = f.node("canvas/content/products/list/grid");
    ASSERT_EQ(grid->childCount(), 2u);
    EXPECT_EQ(text(grid->child(0)->child(3)), "120,000 تومان");
    EXPECT_NE(grid->child(1)->child(1)->get<platform::Image>()->picture, nullptr);
    EXPECT_TRUE(f.node("canvas/content/products")->activeSelf());

    controller<shop::getproduct>().productclick("3");
    EXPECT_FALSE(f.app->state().get<shop::catalog::SearchState>().searchbool) << "a category clears it";
    EXPECT_EQ(sent("/products"), 1u);
}

// Done pressed again, or the text changed again, before the reply: the newer search
// replaces the one under way, and its list holds one copy of the results.
TEST_F(Search, ASearchStartedAgainReplacesTheOneUnderWay) {
    picturesServed();
    struct Case {
        const char* what;
        std::function<void()> search;
        std::function<Node*()> list;
    };
    const Case cases[] = {
        {"Done twice",
         [&] {
             f.app->state().get<shop::catalog::SearchState>().searchbool = false;
             controller<shop::search>().setbool();
         },
         [&] { return f.node("canvas/content/products/list/grid"); }},
        {"typed on", [&] { input().insert("ک"); }, [&] { return suggestions(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        input().setText("abc");
        f.frames();
        for (auto id : f.transport.pending()) f.transport.reply(id, 200, listReply({}));
        f.frames();
        c.search();
        // A frame after each start lets the first search go out before the second one replaces it.
        f.frames();
        c.search();
        f.frames();
        // Every search still pending gets the same two records, so if the older one were still
        // alive its results would be added as well and the list would hold four entries instead of
        // two.
        for (auto id : f.transport.pending())
            if (f.transport.request(id).path().ends_with("/search"))
                f.transport.reply(id, 200, listReply({record("1"), record("2")}));
        f.frames(4);
        EXPECT_EQ(c.list()->childCount(), 2u);
    }
}

}  // namespace
