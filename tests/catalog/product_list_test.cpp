// Category and show-all lists: when each reveals the interface, the subtitle, layouts,
// pictures, and the card handlers' requests.
#include "tests/catalog/catalog_fixture.h"

using namespace catalog_test;
using platform::Node;

namespace {

// The "9" given to openQuietMain is the id that the category request is later expected to carry.
struct ProductList : CatalogTest {
    void SetUp() override {
        CatalogTest::SetUp();
        openQuietMain("9");
    }
    shop::getproduct& list() { return controller<shop::getproduct>(); }
    Node* grid() { return f.node("canvas/content/products/list/grid"); }
};

TEST_F(ProductList, BothListsLoadBehindTheVideoWithTheirOwnRequest) {
    struct Case {
        bool showAll;
        int records;
    };
    // Both cases run in the same scene, one after the other. The second therefore also shows that
    // a new list replaces the old one: the grid ends with 4 cards, not 3 + 4 = 7.
    for (const Case c : {Case{false, 3}, Case{true, 4}}) {
        Node* canvas = f.node("canvas");
        if (c.showAll) {
            f.prefs.setString("idshowall", "/most_selling");
            list().startshowall();
        } else {
            list().productclick("2");
        }
        // Opening a list hides the canvas at once, before any frame runs; the handled reply shows
        // it again.
        EXPECT_FALSE(canvas->activeSelf());
        auto request = f.transport.lastRequest();
        // The doubled slash is the expected path: the list's own path starts with a slash and is
        // joined to the base as it stands.
        EXPECT_EQ(request.path(), c.showAll ? "/api//most_selling" : "/api//products");
        EXPECT_EQ(request.field("limit"), "50");
        if (!c.showAll) {
            EXPECT_EQ(request.field("type"), "2");
            EXPECT_EQ(request.field("id"), "9");
        }
        answer(c.showAll ? "/most_selling" : "/products", listReply(records(c.records)));
        f.frames();
        EXPECT_EQ(grid()->childCount(), static_cast<std::size_t>(c.records));
        EXPECT_TRUE(canvas->activeSelf());
    }
}

// One record is enough to finish loading: the canvas returns and the loading node goes, with no
// minimum number of cards.
TEST_F(ProductList, AShortListStillEndsTheLoadingState) {
    list().productclick("2");
    answer("/products", listReply(records(1)));
    f.frames();
    EXPECT_EQ(grid()->childCount(), 1u);
    EXPECT_TRUE(f.node("canvas")->activeSelf());
    EXPECT_FALSE(f.node("loading")->activeSelf());
}

TEST_F(ProductList, CategoryCardsCarrySubtitleMarksAndPictures) {
    // The first record is a favourite with a normal picture; the second is not a favourite and has
    // is_big "1". Between them they cover both marks and the wide picture size.
    json a = record("1", true), b = record("2", false, "1");
    a.update({{"jens_name", "چوب"}, {"city", "یزد"}, {"pro_type", "0"}});
    b.update({{"jens_name", "فلز"}, {"city", "ی"}, {"pro_type", "2"}});
    list().productclick("1");
    answer("/products", listReply({a, b}));
    f.frames();
    ASSERT_EQ(grid()->childCount(), 2u);
    // Material, city and difficulty are joined with dashes; pro_type "0" reads as the easy level.
    // The second record's city is one letter, though two bytes in UTF-8, and that leaves the whole
    // subtitle unset.
    EXPECT_EQ(text(grid()->child(0)->child(5)), "چوب - یزد - آسان");
    EXPECT_EQ(text(grid()->child(1)->child(5)), "کیت ساختنی") << "a one-character city keeps the template";
    EXPECT_TRUE(grid()->child(0)->child(7)->activeSelf());
    EXPECT_TRUE(grid()->child(1)->child(4)->activeSelf());
    EXPECT_EQ(text(grid()->child(1)->child(3)), "120,000 تومان");

    // Pictures come from img_gallery and size the picture by is_big.
    answer("/g1.png", png);
    f.frames();
    answer("/g2.png", "not a picture");
    f.frames();
    EXPECT_NE(grid()->child(0)->child(1)->get<platform::Image>()->picture, nullptr);
    EXPECT_EQ(grid()->child(1)->child(1)->get<platform::Image>()->picture, nullptr)
        << "a failed picture leaves the placeholder, not the previous card's picture";
    // The size comes from is_big in the record, so it is applied even though this card's picture
    // failed to decode.
    EXPECT_EQ(grid()->child(1)->child(1)->rect.sizeDelta, (platform::Vec2{376, 188}));
}

TEST_F(ProductList, LayoutButtonsSetTheCellAndReloadTheCategory) {
    list().productclick("4");
    answer("/products", listReply(records(2)));
    f.frames();
    list().changedesignsmall();
    // The old cards go as soon as the button is pressed, without waiting for the new reply.
    EXPECT_EQ(grid()->childCount(), 0u);
    EXPECT_EQ(grid()->get<platform::GridLayout>()->cellSize, (platform::Vec2{586, 769}));
    EXPECT_FALSE(list().bigitem);
    EXPECT_EQ(f.transport.lastRequest().field("type"), "4") << "the same category again";
    list().changedesignbig();
    EXPECT_EQ(grid()->get<platform::GridLayout>()->cellSize, (platform::Vec2{1260, 380}));
}

TEST_F(ProductList, CardHandlersSendTheirRequests) {
    list().productclick("1");
    answer("/products", listReply(records(2)));
    f.frames();
    // The records are numbered from 100, so the second card is product 101.
    Node* card = grid()->child(1);

    tap(card->child(6));  // cart
    auto cart = f.transport.requestsTo("/add_cart").back();
    EXPECT_EQ(cart.field("product_id"), "101");
    EXPECT_EQ(cart.field("count"), "1");
    // Opening the home has already asked for /popular, so the later counts are taken relative to
    // this one.
    const auto rereads = sent("/popular");
    answer("/add_cart", oneReply(json::object()));
    f.frames();
    EXPECT_EQ(sent("/popular"), rereads + 1) << "the home marks are re-read after a cart reply";

    // Unlike the cart, the favourite does not wait for its reply: both checks on the mark and the
    // re-read pass before any answer is given or frame run.
    tap(card->child(4));  // add favourite: swapped at once, home re-read at once
    EXPECT_TRUE(card->child(7)->activeSelf());
    EXPECT_EQ(f.transport.requestsTo("/favourite").back().field("product_id"), "101");
    EXPECT_EQ(sent("/popular"), rereads + 2);

    // The login state is read at the tap, not when the card was made: the same card that added to
    // the cart before now asks to log in, and the number of cart requests stays at 1.
    f.prefs.setString("login", "false");
    tap(card->child(6));
    EXPECT_EQ(text(f.node("canvas/panels/loginquestion")->at("0/1")),
              "برای افزودن محصول به سبد خرید، ابتدا باید وارد حساب کاربری شوید.");
    EXPECT_EQ(sent("/add_cart"), 1u);

    // Opening a product needs no login; the tap stores the card's product id in the preferences,
    // where the panel's own cart button looks for it.
    tap(card);
    EXPECT_EQ(f.prefs.getString("productinformationtxt"), "101");
}

TEST_F(ProductList, ThePanelsCartButtonAddsTheOpenProduct) {
    // No list is open here and no card is tapped: start11 takes the product id from the
    // preferences alone.
    f.prefs.setString("productinformationtxt", "148");
    list().start11();
    auto r = f.transport.requestsTo("/add_cart").back();
    EXPECT_EQ(r.field("product_id"), "148");
    answer("/add_cart", oneReply(json::object()));
    f.frames();
    EXPECT_TRUE(f.node("canvas/content/information/cartconfirm")->activeSelf());
}

}  // namespace
