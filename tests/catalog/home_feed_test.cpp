// The home feed: when the interface is revealed, the network watch, the slides and the
// re-reading of favourite marks.
#include "tests/catalog/catalog_fixture.h"

#include <algorithm>

#include "platform/widgets/carousel.h"

using namespace catalog_test;
using platform::Node;

namespace {

// Child 0 of this node is a fixed element, so cards start at index 1 and three cards make a child
// count of four.
constexpr const char* kPopular = "canvas/content/home/scroll/feed/popular/scroll/cards";

struct HomeFeed : CatalogTest {
    Node* popular() { return f.node(kPopular); }
    bool interfaceShown() { return f.node("canvas")->activeSelf(); }
};

// The start sends the slides, the three sections, the two posters and the six grid cards
// in this order, each section asking for six records of this customer.
TEST_F(HomeFeed, StartRequestsGoOutInTheStartOrder) {
    // No replies are scripted here, so the order checked is that of sending and does not depend on
    // answers coming back.
    openMain();
    f.frames();
    const std::vector<std::string> expected = {
        "get_SlideShow", "/popular", "/most_selling", "/last_products", "/AR/poster/2poster.jpg", "/AR/poster/1poster.jpg",
        "/product_info 148", "/product_info 173", "/product_info 142", "/product_info 129", "/product_info 172",
        "/product_info 157"};
    std::vector<std::string> order;
    // Reduces each request to a label: "/api//popular" becomes "/popular", "/api/get_SlideShow"
    // becomes "get_SlideShow", and grid requests gain their product id. Labels outside the
    // expected list are dropped, so an unrelated request does not fail the test, but a repeated
    // expected one does.
    for (const auto& r : f.transport.requests()) {
        std::string label = r.path();  // "/api//popular", "/api/get_SlideShow", "/AR/poster/1.jpg"
        if (label.starts_with("/api/")) label.erase(0, 5);
        if (label == "/product_info") label += " " + r.field("id");
        if (std::find(expected.begin(), expected.end(), label) != expected.end()) order.push_back(label);
    }
    EXPECT_EQ(order, expected);

    using Fields = std::vector<std::pair<std::string, std::string>>;
    const auto popular = f.transport.requestsTo("/popular").at(0).fields();
    // Stops the test before the iterator arithmetic below, which skips the first two fields and
    // compares the remaining three with their values.
    ASSERT_EQ(popular.size(), 5u);
    EXPECT_EQ(popular[0].first, "content_type");
    EXPECT_EQ(popular[1].first, "Api");
    EXPECT_EQ(Fields(popular.begin() + 2, popular.end()), (Fields{{"limit", "6"}, {"offset", ""}, {"user_id", "7"}}));
    const auto grid = f.transport.requestsTo("/product_info").at(0).fields();
    EXPECT_EQ(Fields(grid.begin() + 2, grid.end()), (Fields{{"id", "148"}, {"user_id", "7"}}));
}

// Only "2" changes, to "1"; the other three values must come through as they were. The mark is
// written before each opening because opening the scene is what converts it.
TEST_F(HomeFeed, OpeningMainTurnsAPendingArHelpMarkIntoOneToShow) {
    const std::pair<const char*, const char*> cases[] = {{"2", "1"}, {"1", "1"}, {"0", "0"}, {"", ""}};
    for (const auto& [before, after] : cases) {
        f.prefs.setString("firsttime", before);
        openMain();
        f.frames();
        EXPECT_EQ(f.prefs.getString("firsttime"), after) << "'" << before << "'";
    }
}

TEST_F(HomeFeed, InterfaceAppearsWithThePopularSectionsSecondCard) {
    // The other sections are answered with empty lists, so the reveal can be traced to the popular
    // section, whose replies the test hands out one by one.
    for (const char* p : {"/most_selling", "/last_products", "get_SlideShow", "/product_info"})
        f.transport.onPath(p, 200, listReply({}));
    openMain();
    f.frames();
    EXPECT_FALSE(interfaceShown());
    EXPECT_TRUE(f.node("loading")->activeSelf());

    answer("/popular", listReply(records(3)));
    f.frames();
    // A card joins the list once its picture has arrived. After 100.png there are two children and
    // the interface stays hidden; 101.png adds the second card and reveals it, with the third
    // picture still pending.
    answer("/100.png", png);
    f.frames();
    ASSERT_EQ(popular()->childCount(), 2u) << "fixed element and the first card";
    EXPECT_FALSE(interfaceShown());
    answer("/101.png", png);
    f.frames();
    EXPECT_EQ(popular()->childCount(), 3u);
    EXPECT_TRUE(interfaceShown());
    EXPECT_FALSE(f.node("loading")->activeSelf());

    Node* card = popular()->child(1);
    EXPECT_EQ(text(card->child(2)), "کیت 100");
    EXPECT_EQ(text(card->child(3)), "120,000 تومان");
    EXPECT_NE(card->child(5)->get<platform::Image>()->picture, nullptr);
}

TEST_F(HomeFeed, APopularListTooShortToRevealShowsTheFeedWhenComplete) {
    for (const char* p : {"/most_selling", "/last_products", "get_SlideShow", "/product_info"})
        f.transport.onPath(p, 200, listReply({}));
    // One record gives one card, so the second card that normally triggers the reveal never comes
    // and the completed feed has to do it.
    f.transport.onPath("/popular", 200, listReply(records(1)));
    picturesServed();
    openMain();
    f.frames(4);
    EXPECT_EQ(popular()->childCount(), 2u);
    EXPECT_TRUE(interfaceShown());
}

TEST_F(HomeFeed, NoNetworkAfterOneSecondRevealsTheFeedWithTheNotice) {
    openMain();
    f.frames();
    f.network.setReachable(false);
    // The two runs bracket the one-second check: 0.8 s is too early, and 1.1 s in total is just
    // past it.
    f.run(0.8);
    EXPECT_FALSE(interfaceShown());
    f.run(0.3);
    EXPECT_TRUE(interfaceShown());
    EXPECT_TRUE(f.node("canvas/content/home/panelinternet")->activeSelf());
}

TEST_F(HomeFeed, TheNetworkWatchRepeatsUntilTheNetworkIsLostThenStops) {
    quietHome();
    openMain();
    f.run(6.5);
    EXPECT_FALSE(f.node("canvas/content/home/panelinternet")->activeSelf());
    EXPECT_EQ(f.prefs.getInt("timecal"), 1) << "a watch is waiting";
    f.network.setReachable(false);
    f.run(2.1);
    EXPECT_TRUE(f.node("canvas/content/home/panelinternet")->activeSelf());
    // "timecal" stays 1 even after the watch has ended, so it cannot tell whether one is running.
    // The count of network queries can: it must not grow during six seconds, although the network
    // is back.
    const int queries = f.network.queries();
    f.network.setReachable(true);
    f.run(6);
    EXPECT_EQ(f.prefs.getInt("timecal"), 1);
    EXPECT_EQ(f.network.queries(), queries) << "no watch runs after the loss";
}

TEST_F(HomeFeed, SlidesGoToTheCarouselWithOneDotEach) {
    for (const char* p : {"/popular", "/most_selling", "/last_products", "/product_info"})
        f.transport.onPath(p, 200, listReply({}));
    json slides = json::array();
    for (int i = 1; i <= 3; ++i)
        slides.push_back({{"img1", {"https://pics.test/s" + std::to_string(i) + ".png"}}});
    f.transport.onPath("get_SlideShow", 200, json{{"status", "200"}, {"data", slides}}.dump());
    picturesServed();
    openMain();
    f.frames(6);
    // The slide list sits right after the base URL; the other paths keep their own "/".
    EXPECT_EQ(f.transport.requestsTo("get_SlideShow").at(0).url, "https://shop.test/api/get_SlideShow");
    EXPECT_EQ(f.transport.requestsTo("/popular").at(0).url, "https://shop.test/api//popular");
    auto* carousel = f.node("canvas/content/home/scroll/feed/slides/carousel")->get<platform::widgets::Carousel>();
    ASSERT_EQ(carousel->count(), 3);
    EXPECT_EQ(f.node("canvas/content/home/scroll/feed/slides/dots")->childCount(), 3u);
    // Long enough for one turn of eight seconds and too short for a second, so the carousel moves
    // from slide 0 to slide 1.
    f.run(8.1);
    EXPECT_EQ(carousel->current(), 1) << "the carousels turn every eight seconds";
}

// Starts from a finished home feed with three popular cards. The list and product rules passed
// with true are used up by one request each, which is why the grid needs six of them; requests
// made later stay pending until a test answers them. The picture rules keep answering.
struct LoadedHome : HomeFeed {
    void SetUp() override {
        HomeFeed::SetUp();
        for (const char* p : {"/most_selling", "/last_products", "get_SlideShow"})
            f.transport.onPath(p, 200, listReply({}), true);
        f.transport.onPath("/popular", 200, listReply(records(3)), true);
        for (int k = 0; k < 6; ++k) f.transport.onPath("/product_info", 200, oneReply(record("148")), true);
        picturesServed();
        openMain();
        f.frames(8);
        ASSERT_EQ(popular()->childCount(), 4u);
    }
    // Builds re-read records with ids "90", "91" and so on, which match none of the loaded cards.
    // Marks that still land on cards 100 to 102 must therefore have been matched by position.
    std::vector<json> marks(std::vector<bool> faves) {
        std::vector<json> out;
        for (std::size_t i = 0; i < faves.size(); ++i) out.push_back(record("9" + std::to_string(i), faves[i]));
        return out;
    }
    // In a card, child 4 is the remove button and child 1 the add button; a favourite shows the
    // first and hides the second.
    bool removeShown(int k) { return popular()->child(k)->child(4)->activeSelf(); }
    bool addShown(int k) { return popular()->child(k)->child(1)->activeSelf(); }
};

TEST_F(LoadedHome, StartallReplacesEarlierSectionRereadsAndMatchesByPosition) {
    auto& home = controller<shop::image>();
    home.startall();
    const auto first = f.transport.requestsTo("/popular").back().id;
    home.startall();
    const auto second = f.transport.requestsTo("/popular").back().id;
    EXPECT_TRUE(f.transport.wasCancelled(first));
    EXPECT_FALSE(f.transport.wasCancelled(second));
    // Six requests came from the initial load, and each of the two startall calls adds one,
    // because the grid re-read waits for a reply before asking for the next card.
    EXPECT_EQ(f.transport.requestsTo("/product_info").size(), 6u + 2u) << "each start1 sends its first request";

    // Four records for three cards: matched by position, the extra one skipped.
    f.transport.reply(second, 200, listReply(marks({true, false, true, true})));
    // The marks are true, false, true, true: cards 1 and 3 show the remove button, card 2 the add
    // button, and the fourth record has no card to go to.
    f.frames();
    EXPECT_TRUE(removeShown(1) && !addShown(1));
    EXPECT_TRUE(addShown(2) && !removeShown(2));
    EXPECT_TRUE(removeShown(3));
    EXPECT_EQ(text(popular()->child(1)->child(2)), "کیت 100") << "names are not touched";
}

// The grid re-read asks card after card: a reply with no network skips that card, an
// unreadable one ends the sequence.
TEST_F(LoadedHome, GridRereadSkipsAnOfflineCardAndStopsAtAnUnreadableReply) {
    controller<shop::image>().startall();
    auto lastAsked = [&] { return f.transport.requestsTo("/product_info").back().field("id"); };
    ASSERT_EQ(lastAsked(), "148");
    // The network is dropped before the reply is delivered. The reply marks 148 as a favourite,
    // yet the card keeps its add button, and the next id, 173, is still requested.
    f.network.setReachable(false);
    answer("/product_info", oneReply(record("148", true)));
    f.frames();
    f.network.setReachable(true);
    EXPECT_EQ(lastAsked(), "173") << "the sequence goes on without network";
    EXPECT_TRUE(f.node("canvas/content/home/scroll/feed/grid")->at("0/0/1")->activeSelf()) << "marks left as they were";
    answer("/product_info", "<html>gateway error</html>");
    f.frames(3);
    // Product 142 would be next in the grid, so 173 remaining the last id asked shows that the
    // sequence has ended.
    EXPECT_EQ(lastAsked(), "173") << "no request after an unreadable reply";
}

TEST_F(LoadedHome, LoggedOutEveryRereadCardShowsTheAddButton) {
    f.prefs.setString("login", "false");
    controller<shop::image>().startall();
    // The shop reports all three as favourites, so the add buttons can only come from the
    // logged-out state.
    answer("/popular", listReply(marks({true, true, true})));
    f.frames();
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(addShown(k) && !removeShown(k)) << k;
}

TEST_F(LoadedHome, AddingAFavouriteFromAHomeCard) {
    f.prefs.setString("login", "false");
    // Child 2 is the second card, record 101. While logged out, the tap opens the login question
    // and sends nothing to the shop.
    tap(popular()->child(2)->child(1));
    Node* question = f.node("canvas/panels/loginquestion");
    EXPECT_TRUE(question->activeSelf());
    EXPECT_EQ(text(question->at("0/1")), "برای افزودن محصول به علاقه مندی ها، ابتدا باید وارد حساب کاربری شوید.");
    EXPECT_EQ(sent("/favourite"), 0u);

    f.prefs.setString("login", "true");
    // Counted before the tap so that the last check sees just the one re-read set off by the
    // confirmed favourite.
    const auto before = sent("/popular");
    tap(popular()->child(2)->child(1));
    // Checked before the shop has replied: the button swap does not wait for the answer, while the
    // re-read of the marks does.
    EXPECT_TRUE(removeShown(2)) << "swapped at once";
    ASSERT_EQ(sent("/favourite"), 1u);
    EXPECT_EQ(f.transport.requestsTo("/favourite")[0].field("product_id"), "101");
    EXPECT_EQ(f.prefs.getString("productinformationtxt"), "101");
    answer("/favourite", oneReply(json::object(), "200"));
    f.frames();
    EXPECT_EQ(sent("/popular"), before + 1) << "a confirmed favourite re-reads the marks";
}

}  // namespace
