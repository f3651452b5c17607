// Tab changes as step tables: from a screen where every page is up, each operation must
// leave exactly its own pages shown and paint the tab icons.
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/loop/app_context.h"
#include "tests/cart/main_scene.h"

using namespace cart_testing;
using platform::Color;

namespace {

// Gives every page a name for the step table and sets up the screen each step starts from.
struct Tabs : MainScene {
    // The keys are the names used in the step table, and "sub1" to "sub6" are the account
    // sub-panels. The map holds the pointers as they are at the time of the call, so it is built
    // again when needed. A misspelt name in the table makes at() throw.
    std::map<std::string, Node*> named() {
        std::map<std::string, Node*> m{
            {"favoriteobj", c->favoriteobj}, {"information", c->information}, {"products", c->products},
            {"upmenuaccount", c->upmenuaccount}, {"searchandscroll", c->searchandscroll}, {"upmenuar", c->upmenuar},
            {"upmenubag", c->upmenubag}, {"favlist", c->favoriteobj->child(0)}, {"favloggedout", c->favoriteobj->child(2)}};
        for (auto [field, name] : pageFields()) m[name] = *field;
        for (int k = 1; k <= 6; ++k) m["sub" + std::to_string(k)] = subPanel(k);
        return m;
    }
    // Every page up, the home feed down, the second account panel in front.
    void everythingOpen(bool favouritesCurrent) {
        // Everything goes on first and the exceptions go off after it; in the other order they
        // would be switched on again. The home feed and sub-panel 1 start hidden and the home icon
        // grey, so a tab that should show or paint them has to do so itself.
        for (auto& [name, n] : named()) n->setActive(true);
        c->searchandscroll->setActive(false);
        c->favoriteobj->child(2)->setActive(false);
        subPanel(1)->setActive(false);
        shop::paintTab(c->homeimage, kGrey);
        shop::paintTab(c->bagimage, kOrange);
        shop::paintTab(c->accountimage, kOrange);
        shop::paintTab(c->favoritebtn, favouritesCurrent ? kOrange : kGrey);
    }
};

// One operation and the screen it must leave. A page named in neither list is not checked, so a
// new page has to be added to the rows it matters to.
struct Step {
    const char* operation;
    std::vector<std::string> shown;   // active afterwards
    std::vector<std::string> hidden;  // inactive afterwards
    Color home, account, favourites;
    std::optional<Color> cart;        // unset: grey, as the cart panel slides out
    bool emptiesCategoryList;         // a category opening calls homeclick1 and keeps its list
};

// Pages that every row of the step table expects to be hidden.
const std::vector<std::string> kPickers{"aboutusac", "newpassword", "stateobj", "cityobj"};

// Takes the first list by value and returns it extended, so calls can be nested to join three
// lists.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Tabs, TheSceneOpensWithHomeAsTheCurrentTab) {
    EXPECT_EQ(colour(kHomeIcon), kOrange);
    for (const char* other : {kCartIcon, kAccountIcon, kFavouritesIcon}) EXPECT_EQ(colour(other), kGrey) << other;
    EXPECT_EQ(node("canvas/tabbar/tabs/home/label")->get<platform::Text>()->color, kOrange) << "the caption follows";
    EXPECT_EQ(node("canvas/tabbar/tabs/cart/label")->get<platform::Text>()->color, kGrey);
}

TEST_F(Tabs, EachTabLeavesItsOwnPagesAndPaintsTheIcons) {
    // Together with "sub1" among the shown pages, this means the first account panel is in front
    // and the other five are put away.
    const std::vector<std::string> panel1Only{"sub2", "sub3", "sub4", "sub5", "sub6"};
    // The two home operations differ in what they leave up: homeclick hides products, settingac,
    // backupac and myorderobj, while homeclick1 keeps them along with the category list. The
    // arclick row paints no tab orange.
    const Step steps[] = {
        {"homeclick", {"searchandscroll", "sub1", "names"},
         with(with({"favoriteobj", "information", "addressac", "upmenuaccount", "completeinformation", "settingac",
                    "backupac", "myorderobj", "upmenuar", "products"}, kPickers), panel1Only),
         kOrange, kGrey, kGrey, std::nullopt, true},
        {"homeclick1", {"searchandscroll", "sub1", "products", "settingac", "backupac", "myorderobj"},
         with(with({"favoriteobj", "information", "addressac", "upmenuaccount", "completeinformation", "upmenuar"},
                   kPickers), panel1Only),
         kOrange, kGrey, kGrey, std::nullopt, false},
        {"arclick", {"sub1", "addressac", "settingac", "backupac", "myorderobj"},
         with(with({"favoriteobj", "information", "products", "completeinformation", "upmenuaccount", "upmenuar",
                    "searchandscroll"}, kPickers), panel1Only),
         kGrey, kGrey, kGrey, std::nullopt, true},
        {"accountclick", {"upmenuaccount", "sub2"},
         with({"favoriteobj", "information", "products", "myorderobj", "completeinformation", "addressac", "backupac",
               "settingac", "upmenuar", "searchandscroll", "names"}, kPickers),
         kGrey, kOrange, kGrey, std::nullopt, true},
        {"favoriteclick", {"favoriteobj", "favlist", "sub1"},
         with(with({"upmenubag", "information", "products", "completeinformation", "addressac", "backupac",
                    "settingac", "upmenuar", "upmenuaccount", "searchandscroll", "favloggedout"}, kPickers),
              panel1Only),
         kGrey, kGrey, kOrange, kGrey, true},
    };
    Node* categoryList = node("canvas/content/products/list/grid");
    ASSERT_NE(categoryList, nullptr);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.operation);
        // Each row starts from the same screen, so the order of the rows does not matter.
        everythingOpen(false);
        // One card makes emptying visible. The equality below checks both directions: homeclick1
        // must keep the card and the other operations must remove it.
        categoryList->addChild(std::make_unique<Node>("card"));
        ASSERT_TRUE(c->invoke(s.operation));
        EXPECT_EQ(categoryList->childCount() == 0, s.emptiesCategoryList) << "the category list";
        // Removes the card homeclick1 keeps, so the next row again starts with exactly one.
        categoryList->destroyChildren();
        auto nodes = named();
        for (auto& n : s.shown) EXPECT_TRUE(nodes.at(n)->activeSelf()) << n << " should be shown";
        for (auto& n : s.hidden) EXPECT_FALSE(nodes.at(n)->activeSelf()) << n << " should be hidden";
        EXPECT_EQ(colour(kHomeIcon), s.home);
        EXPECT_EQ(colour(kAccountIcon), s.account);
        EXPECT_EQ(colour(kFavouritesIcon), s.favourites);
        // Every tab change slides the cart panel out, and its icon turns grey.
        EXPECT_EQ(colour(kCartIcon), s.cart.value_or(kGrey));
    }
}

TEST_F(Tabs, TheTabBarButtonsRunTheirTabs) {
    tap("canvas/tabbar/tabs/account");
    EXPECT_TRUE(shown("canvas/content/account"));
    EXPECT_EQ(colour(kAccountIcon), kOrange);
    tap("canvas/tabbar/tabs/home");
    EXPECT_TRUE(shown("canvas/content/home"));
    EXPECT_FALSE(shown("canvas/content/account"));
    EXPECT_EQ(colour(kHomeIcon), kOrange);
    EXPECT_EQ(colour(kAccountIcon), kGrey);
}

TEST_F(Tabs, TheArMenuSlidesInAndOutAndTheArTabClosesIt) {
    // Shown by hand before both the opening and the closing tap, so that each of them is seen to
    // hide it.
    c->products->setActive(true);
    tap("canvas/topbar/ar");
    EXPECT_FALSE(c->products->activeSelf());
    EXPECT_TRUE(c->upmenuar->shown());
    EXPECT_EQ(c->aranim->current, "upmenugo");
    EXPECT_TRUE(c->aranim->isPlaying());

    c->products->setActive(true);
    tap("canvas/armenu/close");
    EXPECT_FALSE(c->products->activeSelf());
    EXPECT_EQ(c->aranim->current, "upmenuback");
    // Half a second is enough for the closing clip to finish; the resting position is read only
    // after that.
    f.run(0.5);
    EXPECT_FALSE(c->aranim->isPlaying());
    EXPECT_NE(c->upmenuar->rect.anchoredPosition.y, -220.f) << "slid out of sight";

    // The clip name is still "upmenuback" from the close button, so the menu is opened again
    // first; otherwise the check after arclick would prove nothing.
    c->arclickanim();
    c->arclick();
    EXPECT_EQ(c->aranim->current, "upmenuback") << "the AR tab slides the menu out first";
    EXPECT_FALSE(c->upmenuar->activeSelf());
}

TEST_F(Tabs, TheLoginQuestionsButtonsPutItAwayAndLoginLeadsToTheAccountTab) {
    openMain("false");
    // The question is raised directly for each button, since the first tap has already put it
    // away.
    c->loginQuestion->setActive(true);
    tap("canvas/panels/loginquestion/card/cancel");
    EXPECT_FALSE(c->loginQuestion->activeSelf());
    EXPECT_TRUE(c->searchandscroll->shown()) << "cancel stays on the page";

    c->loginQuestion->setActive(true);
    tap("canvas/panels/loginquestion/card/login");
    EXPECT_FALSE(c->loginQuestion->activeSelf());
    EXPECT_TRUE(c->upmenuaccount->shown());
    EXPECT_EQ(colour(kAccountIcon), kOrange);
}

TEST_F(Tabs, TheTopBarSearchButtonOpensTheSearch) {
    tap("canvas/topbar/search");
    EXPECT_TRUE(c->searchobj->shown());
}

TEST_F(Tabs, BagImageHidesTheCartPanelAndGreysItsIcon) {
    // openCart only paints the icon, so the panel is switched on separately to give bagImage both
    // things to undo.
    c->upmenubag->setActive(true);
    openCart();
    c->bagImage();
    EXPECT_FALSE(c->upmenubag->activeSelf());
    EXPECT_EQ(colour(kCartIcon), kGrey);
}

TEST_F(Tabs, AccountTabStopsTheRequestsOfThePageItLeaves) {
    c->favoriteclick();
    auto pending = f.transport.requestsTo("/get_favourites");
    // The request is still unanswered at this point, so there is something for the account tab to
    // cancel.
    ASSERT_EQ(pending.size(), 1u);
    c->accountclick();
    EXPECT_TRUE(f.transport.wasCancelled(pending[0].id));
}

// Two separate questions are covered. Staying is tried first, because once leaving has been asked
// for, quitRequested could no longer show that staying left it alone.
TEST_F(Tabs, TheExitQuestionLeavesOrStays) {
    c->panel->setActive(true);
    tap("canvas/panels/exit/card/stay");
    EXPECT_FALSE(c->panel->activeSelf());
    EXPECT_FALSE(f.app->quitRequested());
    c->panelexit->setActive(true);
    tap("canvas/panels/exitaccount/card/leave");
    EXPECT_TRUE(f.app->quitRequested());
}

}  // namespace
