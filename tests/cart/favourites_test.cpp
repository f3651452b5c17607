// The favourites tab: the list from the server, opening, removing and re-adding.
#include "platform/loop/app_context.h"
#include "tests/cart/main_scene.h"
#include "tests/cart/test_pictures.h"

using namespace cart_testing;
using platform::Button;
using platform::Image;
using platform::Text;

namespace {

// Drives the favourites tab of the main scene against a recorded transport. A test starts a load,
// answers the waiting request by its id with a body of its own choosing, runs frames so the app
// handles the answer, then checks tiles, panels and the requests sent. No reply comes by itself,
// so each test decides the order of arrival and what fails, and can check the state between a tap
// and its answer. The scene is opened afresh for each test, logged in as user 7.
constexpr const char* kTwo =
    R"({"status":"200","data":[)"
    R"({"id":"31","name":"کیت برج","price":"150,000","img":"https://shop.test/p/31.png","is_big":"1"},)"
    R"({"id":"45","name":"کیت پل","price":"98,000","img":"https://shop.test/p/45.jpg","is_big":"0"}]})";

// The two above and a third whose picture will fail.
constexpr const char* kThree =
    R"({"status":"200","data":[)"
    R"({"id":"31","name":"کیت برج","price":"150,000","img":"https://shop.test/p/31.png","is_big":"1"},)"
    R"({"id":"45","name":"کیت پل","price":"98,000","img":"https://shop.test/p/45.jpg","is_big":"0"},)"
    R"({"id":"52","name":"کیت قایق","price":"98,000","img":"https://shop.test/p/52.png","is_big":"0"}]})";

// Tiles are read by child position: 0 picture, 1 add button, 2 name, 3 price with its currency, 4
// remove button. A change to the tile's layout must be followed here and in the tests that index
// children directly.
struct Favourites : MainScene {
    // The newest request wins, so after a reload this is the one still to be answered. With none
    // sent it records a failure and returns an empty record, because back() on an empty vector is
    // undefined.
    testing_support::RecordedRequest lastFavouritesRequest() {
        auto sent = f.transport.requestsTo("/get_favourites");
        EXPECT_FALSE(sent.empty());
        return sent.empty() ? testing_support::RecordedRequest{} : sent.back();
    }
    // The frames let the app take in the reply and build the tiles. Picture requests that follow
    // are left pending for the test to answer.
    void openWith(const std::string& body) {
        c->favoriteclick();
        f.transport.reply(lastFavouritesRequest().id, 200, body);
        f.frames();
    }
    // Looked up afresh on each call, so after a removal the same index gives the tile that moved
    // up.
    Node* tile(std::size_t k) { return c->shopcontianer->child(k); }
    std::string text(Node* tile, std::size_t k) { return tile->child(k)->get<Text>()->text; }
    void tapRemove(std::size_t k) { tile(k)->child(4)->get<Button>()->tap(); }
};

TEST_F(Favourites, TheListRequestSpellsItsFieldsAsTheShopReadsThem) {
    c->favoriteclick();
    auto sent = lastFavouritesRequest();
    EXPECT_TRUE(sent.isPost());
    // The double slash is expected: the stored base address ends in one and the endpoint begins
    // with one.
    EXPECT_EQ(sent.url, "https://shop.test/api//get_favourites");
    std::vector<std::string> names;
    for (auto& [name, value] : sent.fields()) names.push_back(name);
    // The comparison is exact in order and spelling, including the space at the end of "offset ".
    EXPECT_EQ(names, (std::vector<std::string>{"content_type", "Api", "user_ID", "limit", "offset "}));
    EXPECT_EQ(sent.field("user_ID"), "7");
    EXPECT_EQ(sent.field("limit"), "");
    EXPECT_FALSE(c->canvas->activeSelf()) << "the loading screen is up while the list loads";
    EXPECT_TRUE(f.node("loading")->activeSelf());
}

TEST_F(Favourites, RecordsBecomeTilesThenTheirPicturesArriveTogether) {
    openWith(kThree);
    ASSERT_EQ(c->shopcontianer->childCount(), 3u);
    EXPECT_TRUE(c->canvas->activeSelf());
    EXPECT_FALSE(f.node("loading")->activeSelf());
    EXPECT_FALSE(c->notexistfav->activeSelf());
    EXPECT_EQ(text(tile(0), 2), "کیت برج");
    EXPECT_EQ(text(tile(0), 3), "150,000 تومان");
    EXPECT_EQ(text(tile(1), 3), "98,000 تومان");
    EXPECT_FALSE(tile(0)->child(1)->activeSelf()) << "no add button on a favourite";
    EXPECT_TRUE(tile(0)->child(4)->activeSelf());

    // Every picture is asked for at once; they arrive out of order and the last one fails.
    auto gets = [&] {
        std::vector<std::string> out;
        for (auto& r : f.transport.requests())
            if (!r.isPost() && r.url.rfind("https://shop.test/p/", 0) == 0) out.push_back(r.url.substr(20));
        return out;
    };
    ASSERT_EQ(gets(), (std::vector<std::string>{"31.png", "45.jpg", "52.png"}));
    // Both returns must have the same type, as the lambda's return type is deduced. A missing
    // picture is reported by name and the test goes on.
    auto pending = [&](const std::string& name) {
        for (auto id : f.transport.pending())
            if (f.transport.request(id).url == "https://shop.test/p/" + name) return id;
        ADD_FAILURE() << name << " is not on its way";
        return platform::TransferId{};
    };
    const auto p31 = pending("31.png"), p45 = pending("45.jpg"), p52 = pending("52.png");
    // Answered in the reverse of the order asked, with different widths, so a picture matched to
    // its tile by arrival would show up below.
    f.transport.reply(p52, 404, "missing");
    // PNG data under a .jpg address: the picture has to load by its content, whatever the ending
    // says.
    f.transport.reply(p45, 200, pngBytes(30, 30, 0, 0, 255));
    f.transport.reply(p31, 200, pngBytes(40, 20, 255, 0, 0));
    f.frames();

    auto* wide = tile(0)->child(0);
    ASSERT_NE(wide->get<Image>()->picture, nullptr);
    EXPECT_EQ(wide->get<Image>()->picture->width, 40);
    // The box keeps the picture's 2:1 shape: 376 * 20 / 40 = 188.
    EXPECT_EQ(wide->rect.sizeDelta, (platform::Vec2{376, 188}));
    ASSERT_NE(tile(1)->child(0)->get<Image>()->picture, nullptr);
    EXPECT_EQ(tile(1)->child(0)->get<Image>()->picture->width, 30);
    EXPECT_EQ(tile(2)->child(0)->get<Image>()->picture, nullptr)
        << "a picture that could not be fetched leaves the placeholder, not the previous picture";
}

TEST_F(Favourites, ATapOpensTheProduct) {
    openWith(kTwo);
    // Counted before the tap, so only a request caused by the tap can satisfy the check below.
    const std::size_t before = f.transport.requestsTo("/product_info").size();
    tile(1)->get<Button>()->tap();
    EXPECT_EQ(f.prefs.getString("productinformationtxt"), "45");
    EXPECT_TRUE(f.node("canvas/content/information")->activeSelf()) << "the product panel opens";
    auto asked = f.transport.requestsTo("/product_info");
    ASSERT_EQ(asked.size(), before + 1) << "and asks the shop for that product";
    EXPECT_EQ(asked.back().field("id"), "45");
}

TEST_F(Favourites, RemovingTakesTheTileAwayAtOnceAndTheLastOneShowsTheEmptyNotice) {
    openWith(kTwo);
    tapRemove(0);
    EXPECT_EQ(f.prefs.getString("deletepopular"), "31");
    // No frame has run and no reply has been given yet, so the tile goes within the tap itself.
    ASSERT_EQ(c->shopcontianer->childCount(), 1u);
    EXPECT_EQ(text(tile(0), 2), "کیت پل");
    auto removal = f.transport.requestsTo("/delete_favourites");
    ASSERT_EQ(removal.size(), 1u);
    EXPECT_EQ(removal[0].field("user_id"), "7");
    EXPECT_EQ(removal[0].field("product_id"), "31");
    f.transport.reply(removal[0].id, 200, R"({"status":"200","data":[]})");
    f.frames();
    EXPECT_FALSE(c->notexistfav->activeSelf()) << "one favourite is left";

    tapRemove(0);
    EXPECT_EQ(c->shopcontianer->childCount(), 0u);
    EXPECT_FALSE(c->notexistfav->activeSelf()) << "the notice waits for the shop to confirm";
    // This confirmation has no "data" at all; the status alone is enough to bring up the notice.
    f.transport.reply(f.transport.requestsTo("/delete_favourites").back().id, 200, R"({"status":"200"})");
    f.frames();
    EXPECT_TRUE(c->notexistfav->shown());
}

TEST_F(Favourites, ARefusedRemovalStillTakesTheTileButShowsNoNotice) {
    // The record has neither "img" nor "is_big" and must still become a tile that can be removed.
    openWith(R"({"status":"200","data":[{"id":"31","name":"a","price":"1"}]})");
    tapRemove(0);
    // The refusal is in the body's status; the HTTP status is still 200.
    f.transport.reply(f.transport.requestsTo("/delete_favourites").back().id, 200, R"({"status":"403"})");
    f.frames();
    EXPECT_EQ(c->shopcontianer->childCount(), 0u);
    EXPECT_FALSE(c->notexistfav->activeSelf());
}

TEST_F(Favourites, TheLastRemovedProductCanBeRemovedAgainOrPutBack) {
    openWith(kTwo);
    tapRemove(1);
    // Neither this call nor voiddelpop takes an id: both act on the product removed last, here 45.
    c->voidaddpop();
    auto add = f.transport.requestsTo("/favourite");
    ASSERT_EQ(add.size(), 1u);
    // Position counts as well as name and value; at() throws if the request has fewer fields.
    EXPECT_EQ(add[0].fields().at(2), (std::pair<std::string, std::string>{"user_id", "7"}));
    EXPECT_EQ(add[0].fields().at(3), (std::pair<std::string, std::string>{"product_id", "45"}));
    c->voiddelpop();
    auto del = f.transport.requestsTo("/delete_favourites");
    // One from the tap on the tile, one from voiddelpop.
    ASSERT_EQ(del.size(), 2u);
    EXPECT_EQ(del[1].field("product_id"), "45");
}

TEST_F(Favourites, NothingToShowGivesTheEmptyNoticeAndTheInterfaceBack) {
    for (const char* body : {R"({"status":"404","data":[]})", R"({"status":"200","data":[]})", "<html>", ""}) {
        SCOPED_TRACE(body);
        // Goes back to the home tab first, so each body is met by a new opening of the favourites.
        c->homeclick();
        openWith(body);
        EXPECT_TRUE(c->notexistfav->shown());
        EXPECT_TRUE(c->canvas->activeSelf());
        EXPECT_FALSE(f.node("loading")->activeSelf());
        EXPECT_EQ(c->shopcontianer->childCount(), 0u);
    }
}

TEST_F(Favourites, OfflineWhenTheReplyComesNothingChanges) {
    c->favoriteclick();
    // The connection drops after the request has left but before its answer, so a good body with
    // two records must still add no tiles. openWith would reply too early for this.
    f.network.setReachable(false);
    f.transport.reply(lastFavouritesRequest().id, 200, kTwo);
    f.frames();
    EXPECT_EQ(c->shopcontianer->childCount(), 0u);
    EXPECT_FALSE(c->canvas->activeSelf()) << "the loading screen stays until the back key";
}

TEST_F(Favourites, LoggedOutTheTabOffersTheAccountTab) {
    // Opens the scene a second time, now with an empty user id, and points c at the new scene's
    // component.
    openMain("false");
    tap("canvas/tabbar/tabs/favourites");
    EXPECT_TRUE(f.transport.requestsTo("/get_favourites").empty());
    EXPECT_TRUE(c->favoriteobj->child(2)->shown());
    EXPECT_FALSE(c->favoriteobj->child(0)->activeSelf());
    EXPECT_FALSE(c->notexistfav->activeSelf());
    EXPECT_EQ(colour(kFavouritesIcon), kOrange);
    tap("canvas/content/favourites/loggedout/login");
    EXPECT_TRUE(c->upmenuaccount->shown());
    EXPECT_FALSE(c->favoriteobj->activeSelf());
    EXPECT_EQ(colour(kAccountIcon), kOrange);
}

TEST_F(Favourites, TappingTheCurrentTabReloadsAndClosesAProductOverIt) {
    openWith(kTwo);
    // Set by hand to stand for an open product, without a product request.
    c->information->setActive(true);
    tap("canvas/tabbar/tabs/favourites");
    EXPECT_FALSE(c->information->activeSelf());
    EXPECT_EQ(c->shopcontianer->childCount(), 0u) << "emptied for the reload";
    // The first from openWith, the second from the tap.
    EXPECT_EQ(f.transport.requestsTo("/get_favourites").size(), 2u);
    f.transport.reply(lastFavouritesRequest().id, 200, kTwo);
    f.frames();
    EXPECT_EQ(c->shopcontianer->childCount(), 2u);
}

TEST_F(Favourites, OpeningTheTabAgainReplacesALoadStillUnderWay) {
    c->favoriteclick();
    auto first = lastFavouritesRequest();
    c->homeclick();
    // The unanswered load has hidden the interface, so it is put back by hand before the tab is
    // opened again.
    c->canvas->setActive(true);
    c->favoriteclick();
    EXPECT_TRUE(f.transport.wasCancelled(first.id));
    f.transport.reply(lastFavouritesRequest().id, 200, kTwo);
    f.frames();
    // Two tiles, not four: only the second load fills the list.
    EXPECT_EQ(c->shopcontianer->childCount(), 2u);
}

TEST_F(Favourites, LeavingTheTabWhilePicturesLoadIsHarmless) {
    openWith(kTwo);
    std::vector<platform::TransferId> pictures;
    for (auto id : f.transport.pending())
        if (f.transport.request(id).url.rfind("https://shop.test/p/", 0) == 0) pictures.push_back(id);
    // Stops here if the downloads are not under way, as the loop below would pass on an empty
    // list.
    ASSERT_EQ(pictures.size(), 2u);
    c->accountclick();  // stops the picture downloads
    for (auto id : pictures) EXPECT_TRUE(f.transport.wasCancelled(id)) << f.transport.request(id).url;
    // Gives anything left over from the stopped downloads a chance to run against the hidden tab.
    f.frames(3);
    c->favoriteclick();
    c->updatefav();     // on screen only once the tab is shown: the list reloads
    // The reload has had no answer, so the two earlier tiles must already be gone.
    EXPECT_EQ(c->shopcontianer->childCount(), 0u);
}

}  // namespace
