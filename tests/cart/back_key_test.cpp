// The back key: one press steps back one level, in a fixed order of tests.
#include "account/forgot.h"
#include "tests/cart/main_scene.h"

using namespace cart_testing;

namespace {

struct BackKey : MainScene {
    const char* kOneFavourite =
        R"({"status":"200","data":[{"id":"31","name":"کیت برج","price":"150,000","img":"","is_big":"0"}]})";

    // Replies to the newest request, so the click or press that loads the list must come first.
    // ASSERT_FALSE returns from this helper alone; the calling test runs on after a failure.
    void answerFavourites(const std::string& body) {
        auto sent = f.transport.requestsTo("/get_favourites");
        ASSERT_FALSE(sent.empty());
        f.transport.reply(sent.back().id, 200, body);
        f.frames();
    }
    // The product panel over the list once its product has loaded.
    void productShown() {
        // BackKey tests send no product reply, so the end of loading is set by hand: panel and
        // canvas on, loading screen off, video stopped. Otherwise the next press could be taken by
        // the loading screen, as in AStuckLoadingScreenGivesWayToTheHomePage.
        c->information->setActive(true);
        c->canvas->setActive(true);
        f.node("loading")->setActive(false);
        c->VideoPlayer->Stop();
    }
};

TEST_F(BackKey, OnTheHomePageItAsksBeforeLeavingAndAgainPutsTheQuestionAway) {
    back();
    EXPECT_TRUE(c->panel->shown());
    back();
    EXPECT_FALSE(c->panel->shown());
    EXPECT_FALSE(f.app->quitRequested());
}

TEST_F(BackKey, NoExitQuestionWhileSomethingIsOpenOverTheHomePage) {
    // Each node is opened alone over the home page, and the press must close it again. That also
    // leaves the scene clean for the next node in the list.
    for (Node* over : {c->information, c->products, c->loginQuestion, c->searchobj}) {
        SCOPED_TRACE(over->name());
        over->setActive(true);
        back();
        EXPECT_FALSE(c->panel->shown());
        EXPECT_FALSE(over->activeSelf()) << "the press closes what was open instead";
    }
}

TEST_F(BackKey, ClosingAProductOpenedFromTheFavouritesReloadsThem) {
    c->favoriteclick();
    answerFavourites(kOneFavourite);
    ASSERT_EQ(c->shopcontianer->childCount(), 1u);
    // The tap stores the id of the record, 31, under productinformationtxt.
    c->shopcontianer->child(0)->get<platform::Button>()->tap();
    EXPECT_EQ(f.prefs.getString("productinformationtxt"), "31");
    productShown();

    back();
    EXPECT_FALSE(c->information->activeSelf());
    // One request came from favoriteclick and the second from the back press.
    EXPECT_EQ(f.transport.requestsTo("/get_favourites").size(), 2u) << "the list is loaded again";
    EXPECT_EQ(colour(kFavouritesIcon), kOrange) << "the favourites stay the current tab";
    EXPECT_TRUE(c->favoriteobj->activeSelf());
    answerFavourites(kOneFavourite);
    EXPECT_TRUE(c->favoriteobj->shown());
    // Still one row after the second reply: the reload replaces the old rows instead of adding to
    // them.
    EXPECT_EQ(c->shopcontianer->childCount(), 1u);
}

TEST_F(BackKey, OnTheFavouritesPageItGoesHome) {
    c->favoriteclick();
    answerFavourites(kOneFavourite);
    back();
    EXPECT_FALSE(c->favoriteobj->activeSelf());
    EXPECT_TRUE(c->searchandscroll->shown());
    EXPECT_EQ(colour(kHomeIcon), kOrange);
}

TEST_F(BackKey, WithTheCartOpenOnlyTheStepsThatIgnoreTheCartAct) {
    c->favoriteclick();
    answerFavourites(kOneFavourite);
    // This is the openCart of MainScene, which takes no body; CartPanel has its own that also
    // answers the list request.
    openCart();
    back();
    EXPECT_TRUE(c->favoriteobj->shown()) << "the favourites page waits for the cart to close";
    EXPECT_FALSE(c->panel->shown());

    // The second half starts from the home page, so the favourites page is no longer there to take
    // the press.
    c->homeclick();
    openCart();
    c->products->setActive(true);
    back();
    EXPECT_FALSE(c->products->activeSelf()) << "the category list closes whatever the cart";
    EXPECT_FALSE(c->panel->shown());
}

TEST_F(BackKey, TheSmsCodePanelGoesBackToTheFlowItCameFrom) {
    struct Case {
        bool registercheck, forgotcheck;
        int panelAfter;
    } cases[] = {{true, false, 3}, {false, true, 2}};
    // The code panel, number 4, serves two flows, and these two flags are what tells them apart:
    // registercheck leads back to panel 3, forgotcheck to panel 2.
    auto* flow = f.app->scene()->find<shop::forgot>();
    ASSERT_NE(flow, nullptr);
    for (auto& k : cases) {
        SCOPED_TRACE(k.panelAfter);
        c->accountclick();
        // Child 0 holds the numbered sub panels and child 1 the account menu. One is on while the
        // other is off; the menu test below sets them the other way round.
        c->upmenuaccount->child(0)->setActive(true);
        c->upmenuaccount->child(1)->setActive(false);
        for (int p = 1; p <= 6; ++p) subPanel(p)->setActive(p == 4);
        flow->registercheck = k.registercheck;
        flow->forgotcheck = k.forgotcheck;
        back();
        for (int p = 1; p <= 6; ++p) EXPECT_EQ(subPanel(p)->activeSelf(), p == k.panelAfter) << "panel " << p;
        EXPECT_TRUE(c->upmenuaccount->shown()) << "one step only: still on the account tab";
    }
}

TEST_F(BackKey, AccountPanelsStepBackOnePanelAtATimeThenHome) {
    struct Case {
        // Panel 4 is left out because its way back depends on the flow flags, which the test above
        // covers.
        int from, to;
    } cases[] = {{2, 1}, {3, 1}, {5, 2}, {6, 3}};
    for (auto& k : cases) {
        SCOPED_TRACE(k.from);
        c->accountclick();
        c->upmenuaccount->child(0)->setActive(true);
        c->upmenuaccount->child(1)->setActive(false);
        for (int p = 1; p <= 6; ++p) subPanel(p)->setActive(p == k.from);
        back();
        for (int p = 1; p <= 6; ++p) EXPECT_EQ(subPanel(p)->activeSelf(), p == k.to) << "panel " << p;
    }
    // The last case went from 6 to 3, so panel 3 is the one open here.
    back();  // panel 3 to 1
    back();  // panel 1: home
    EXPECT_FALSE(c->upmenuaccount->activeSelf());
    EXPECT_EQ(colour(kHomeIcon), kOrange);
}

TEST_F(BackKey, TheAccountMenuClosesItsPagesThenItsExitQuestionThenGoesHome) {
    // Only the profile and address forms carry the edit confirmation away with them.
    struct Case {
        Node* page;
        bool closesConfirmation;
    } cases[] = {{c->completeinformation, true}, {c->addressac, true}, {c->aboutusac, false}, {c->newpassword, false}};
    for (auto& k : cases) {
        SCOPED_TRACE(k.page->name());
        c->accountclick();
        c->upmenuaccount->child(0)->setActive(false);
        c->upmenuaccount->child(1)->setActive(true);
        k.page->setActive(true);
        // mainname is switched on for each page, and the press must hide it whichever page was
        // open.
        c->mainname->setActive(true);
        c->panelconfirmedit->setActive(true);
        back();
        EXPECT_FALSE(k.page->activeSelf());
        EXPECT_FALSE(c->mainname->activeSelf());
        EXPECT_EQ(c->panelconfirmedit->activeSelf(), !k.closesConfirmation);
        EXPECT_TRUE(c->upmenuaccount->shown()) << "the page closes, the menu stays";
        // The last two cases leave the confirmation open, so it is put away by hand before the
        // exit question gets its turn.
        c->panelconfirmedit->setActive(false);
    }

    c->panelexit->setActive(true);
    back();
    EXPECT_FALSE(c->panelexit->activeSelf());
    EXPECT_TRUE(c->upmenuaccount->shown());
    back();
    EXPECT_FALSE(c->upmenuaccount->activeSelf());
    EXPECT_TRUE(c->searchandscroll->shown());
}

TEST_F(BackKey, TheCommentsViewClosesBeforeItsProduct) {
    c->information->setActive(true);
    c->informationcm->setActive(true);
    back();
    EXPECT_FALSE(c->informationcm->activeSelf());
    EXPECT_TRUE(c->information->shown()) << "one level only";
    back();
    EXPECT_FALSE(c->information->activeSelf());
}

TEST_F(BackKey, SearchOverTheFavouritesClosesBeforeThePage) {
    c->favoriteclick();
    answerFavourites(kOneFavourite);
    c->searchobj->setActive(true);
    back();
    EXPECT_FALSE(c->searchobj->activeSelf());
    EXPECT_TRUE(c->favoriteobj->shown());
    EXPECT_EQ(colour(kFavouritesIcon), kOrange);
}

TEST_F(BackKey, AStuckLoadingScreenGivesWayToTheHomePage) {
    // The settings are written before openMain opens the scene again, so that it starts with a
    // loading video to play.
    f.settings.set("loadingVideo", "loading.mp4");
    f.settings.set("loadingVideoSeconds", "3");
    openMain("true");
    c->favoriteclick();  // its reply never comes
    f.frames(3);
    // Shows that the loading screen really is up, with the video playing and the canvas hidden;
    // without this the checks after the press could pass with nothing to undo.
    ASSERT_TRUE(c->VideoPlayer->isPlaying());
    ASSERT_FALSE(c->canvas->activeSelf());
    back();
    EXPECT_TRUE(c->canvas->activeSelf());
    EXPECT_FALSE(c->VideoPlayer->isPlaying());
    EXPECT_FALSE(f.node("loading")->activeSelf());
    EXPECT_EQ(colour(kHomeIcon), kOrange);
    EXPECT_EQ(colour(kFavouritesIcon), kGrey);
}

// Five frames without a press must leave the product open, so the handler may not act merely
// because a frame has passed.
TEST_F(BackKey, OnlyAPressCounts) {
    c->information->setActive(true);
    f.frames(5);
    EXPECT_TRUE(c->information->activeSelf());
}

}  // namespace
