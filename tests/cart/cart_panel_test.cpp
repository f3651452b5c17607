// The cart panel: its list and subtotal, the row buttons, the badge, opening and closing.
#include "cart/price_text.h"
#include "platform/loop/app_context.h"
#include "tests/cart/cart_fixture.h"
#include "tests/cart/test_pictures.h"

using namespace cart_testing;

namespace {

// Names come back in the order the request holds them, and the tests compare whole lists, so an
// added, missing or reordered form field fails them.
std::vector<std::string> fieldNames(const testing_support::RecordedRequest& r) {
    std::vector<std::string> names;
    for (auto& [name, value] : r.fields()) names.push_back(name);
    return names;
}

// A separator may stand between digits but not lead, and a blank is not one. Ten digits are
// refused even where, as with 1234567890, the number would fit in 32 bits.
TEST(PriceText, DigitsWithTheSeparatorsTakenOut) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"150,000", 150000},   {"15,000", 15000},     {"1,250,000", 1250000}, {"12,500,000", 12500000},
        {"980", 980},          {"0", 0},              {"۱۵۰٬۰۰۰", 150000},   {"١٥٠،٠٠٠", 150000},
        {"", std::nullopt},    {",500", std::nullopt}, {"12a", std::nullopt}, {"15 000", std::nullopt},
        {"-5", std::nullopt},  {"1234567890", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(shop::readPrice(c.text), c.value) << c.text;
    // A typed count: digits of any of the three scripts, nothing else.
    EXPECT_EQ(shop::readCount("۱۲"), 12);
    EXPECT_EQ(shop::readCount("١٠٠٠"), 1000);
    EXPECT_EQ(shop::readCount("7"), 7);
    // The separators readPrice takes out are refused in a count, so 1,000 gives no value here.
    for (const char* bad : {"", "12a", "-3", "1,000", "1234567890"}) EXPECT_EQ(shop::readCount(bad), std::nullopt) << bad;
}

using Cart = CartPanel;

TEST_F(Cart, TheListAndTheBadgeAskWithTheirOwnOffsetSpelling) {
    c->bagclick();
    auto list = pendingTo("/get_cart");
    EXPECT_EQ(fieldNames(list), (std::vector<std::string>{"content_type", "Api", "user_id", "limit", "offset"}));
    EXPECT_EQ(list.field("user_id"), "7");
    EXPECT_EQ(list.field("offset"), "");
    c->countbagvoid();
    auto badge = pendingTo("/get_cart");
    // The badge's field name ends in a blank, which makes it another field than the list's offset;
    // trimming one to match the other changes what the shop is sent.
    EXPECT_EQ(fieldNames(badge), (std::vector<std::string>{"content_type", "Api", "user_id", "limit", "offset "}));
}

TEST_F(Cart, TwoRowsMakeTheSubtotalAndTheBadgeCountsTheirPieces) {
    openCart(cartReply({cartRecord("31", "b1", "150,000", "2"), cartRecord("45", "b2", "15,000", "3")}));
    ASSERT_EQ(cart().bagcontianer->childCount(), 2u);
    ASSERT_EQ(cart().finalconfirmcontianer->childCount(), 2u);
    // 150000 x 2 + 15000 x 3 = 345000. The same figure is kept in the preferences under sumbag.
    EXPECT_EQ(subtotal(), "345000 تومان");
    EXPECT_EQ(f.prefs.getInt("sumbag"), 345000);
    // Rows are read by child position: 1 picture, 2 name, 3 price, 4 count, 5 plus, 6 delete, 7
    // minus. In the invoice list 1 is the line's total and 2 its count. Reordering these nodes
    // breaks the tests.
    EXPECT_EQ(text(row(0)->child(2)), "کیت 31");
    EXPECT_EQ(text(row(0)->child(3)), "قیمت: 150,000 تومان");
    EXPECT_EQ(text(row(1)->child(4)), "3");
    EXPECT_EQ(text(item(0)->child(1)), "300000 تومان");
    EXPECT_EQ(text(item(1)->child(1)), "45000 تومان");
    EXPECT_EQ(text(item(1)->child(2)), "3");
    EXPECT_TRUE(row(0)->child(7)->activeSelf()) << "more than one piece: minus";
    EXPECT_FALSE(row(0)->child(6)->activeSelf());
    EXPECT_TRUE(shown("canvas/content/cart/body/content/filled"));
    EXPECT_FALSE(cart().notexistbag->activeSelf());
    EXPECT_EQ(colour(kCartIcon), kOrange);

    // The badge has its own request and its own reply; it adds up pieces, 2 + 3, not the number of
    // rows.
    countBadge(cartReply({cartRecord("31", "b1", "150,000", "2"), cartRecord("45", "b2", "15,000", "3")}));
    EXPECT_EQ(badge(), "5");
    EXPECT_TRUE(c->countbagint->activeSelf());
}

TEST_F(Cart, AMillionTomanPriceIsReadWholeNotTakenFromTheRowBefore) {
    openCart(cartReply({cartRecord("31", "b1", "150,000", "1"), cartRecord("45", "b2", "1,250,000", "1")}));
    // Checks the second row, so a price that failed to parse cannot pass by reusing the 150000 of
    // the row above. The subtotal is then 150000 + 1250000 = 1400000.
    EXPECT_EQ(text(item(1)->child(1)), "1250000 تومان");
    EXPECT_EQ(subtotal(), "1400000 تومان");
}

TEST_F(Cart, RowButtonsChangeCountsFiguresAndTheBadgeAtOnce) {
    countBadge(cartReply({cartRecord("31", "b1", "150,000", "1")}));
    openCart(cartReply({cartRecord("31", "b1", "150,000", "1")}));
    Node* r = row(0);
    struct Step {
        int button;  // 5 plus, 7 minus
        const char* count;
        bool deleteShown;
        const char* subtotal;
        const char* badge;
    } steps[] = {
        {5, "2", false, "300000 تومان", "2"},
        {5, "3", false, "450000 تومان", "3"},
        {7, "2", false, "300000 تومان", "2"},
        {7, "1", true, "150000 تومان", "1"},
    };
    // Delete and minus share the job of going down: at one piece delete shows and minus is hidden,
    // and from two on it is the other way round.
    EXPECT_TRUE(r->child(6)->activeSelf()) << "one piece: delete";
    EXPECT_FALSE(r->child(7)->activeSelf());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.count);
        press(r->child(s.button));
        // These checks run before any reply is given, so the figures come from the press itself.
        EXPECT_EQ(text(r->child(4)), s.count);
        EXPECT_EQ(r->child(6)->activeSelf(), s.deleteShown);
        EXPECT_EQ(r->child(7)->activeSelf(), !s.deleteShown);
        EXPECT_EQ(subtotal(), s.subtotal);
        EXPECT_EQ(badge(), s.badge);
        EXPECT_EQ(text(item(0)->child(2)), s.count);
        auto update = pendingTo("/update_cart");
        EXPECT_EQ(fieldNames(update), (std::vector<std::string>{"content_type", "Api", "user_id", "product_id", "count"}));
        EXPECT_EQ(update.field("product_id"), "31");
        EXPECT_EQ(update.field("count"), s.count);
        // Each change refreshes the invoice figures once the shop has taken it.
        const auto before = f.transport.requestsTo("/generate_factor").size();
        // The reply has to come in each round: while one update of a row is in flight the next
        // press sends nothing, and the next step would find no request of its own.
        answer("/update_cart", R"({"status":"200"})");
        EXPECT_EQ(f.transport.requestsTo("/generate_factor").size(), before + 1);
    }
}

TEST_F(Cart, DeletingTheLastRowEmptiesTheListAndHidesTheBadge) {
    countBadge(cartReply({cartRecord("31", "b9", "150,000", "1")}));
    openCart(cartReply({cartRecord("31", "b9", "150,000", "1")}));
    press(row(0)->child(6));
    EXPECT_EQ(cart().bagcontianer->childCount(), 0u);
    EXPECT_EQ(cart().finalconfirmcontianer->childCount(), 0u);
    EXPECT_EQ(subtotal(), "0 تومان");
    EXPECT_EQ(badge(), "0");
    EXPECT_FALSE(c->countbagint->activeSelf());
    auto del = pendingTo("/delete_cart");
    EXPECT_EQ(fieldNames(del), (std::vector<std::string>{"content_type", "Api", "user_id", "basket_id"}));
    // Deleting names the cart line by its basket id, b9, where an update names the product, 31;
    // the two differ in the record, so a mix-up shows.
    EXPECT_EQ(del.field("basket_id"), "b9");
    EXPECT_FALSE(cart().notexistbag->activeSelf()) << "the notice waits for the shop";
    answer("/delete_cart", R"({"status":"200"})");
    EXPECT_TRUE(cart().notexistbag->activeSelf());
    EXPECT_FALSE(node("canvas/content/cart/body/content/filled")->activeSelf());
}

TEST_F(Cart, AnEmptyCartShowsItsNoticeAndRowsBringTheListBack) {
    openCart(kEmptyCart);
    EXPECT_TRUE(cart().notexistbag->activeSelf());
    EXPECT_FALSE(node("canvas/content/cart/body/content/filled")->activeSelf());
    c->bagclick();  // closes
    // Lets the slide-out finish before the panel is opened again, since the same click both opens
    // and closes.
    f.run(0.3);
    openCart(cartReply({cartRecord("31", "b1", "150,000", "1")}));
    EXPECT_FALSE(cart().notexistbag->activeSelf());
    EXPECT_TRUE(shown("canvas/content/cart/body/content/filled/list/rows/0"));
}

TEST_F(Cart, LoggedOutTheNoticeShowsAndNothingIsAsked) {
    openMain("false");
    const auto before = f.transport.requestsTo("/get_cart").size();
    c->bagclick();
    f.frames();
    EXPECT_EQ(f.transport.requestsTo("/get_cart").size(), before);
    EXPECT_TRUE(shown("canvas/content/cart/body/loggedout"));
    EXPECT_FALSE(node("canvas/content/cart/body/content")->activeSelf());
    EXPECT_EQ(colour(kCartIcon), kOrange);
    c->countbagvoid();
    EXPECT_EQ(f.transport.requestsTo("/get_cart").size(), before) << "no badge count either";
}

TEST_F(Cart, TheCartTabOnAnOpenPanelSlidesItOutAndEmptiesTheList) {
    openCart(cartReply({cartRecord("31", "b1", "150,000", "1")}));
    ASSERT_TRUE(shown("canvas/content/cart"));
    c->bagclick();
    EXPECT_EQ(cart().bagcontianer->childCount(), 0u) << "emptied at once";
    EXPECT_EQ(colour(kCartIcon), kGrey);
    EXPECT_EQ(c->baganim->get<platform::Animator>()->current, "upmenuback");
    EXPECT_TRUE(node("canvas/content/cart")->activeSelf()) << "still sliding";
    // The rows go with the click, the panel only once the slide has run; 0.25 s is enough for it.
    f.run(0.25);
    EXPECT_FALSE(node("canvas/content/cart")->activeSelf());
}

TEST_F(Cart, TheBadgeHidesOnARefusalAndKeepsItsTextOffline) {
    countBadge(cartReply({cartRecord("31", "b1", "150,000", "4")}));
    EXPECT_EQ(badge(), "4");
    c->countbagvoid();
    // The request left while the network was up, and the reply comes after it is down.
    // Reachability at the time of the reply decides: the empty-cart answer is ignored here, while
    // the same answer at the end hides the badge.
    f.network.setReachable(false);
    answer("/get_cart", kEmptyCart);
    EXPECT_EQ(badge(), "4");
    EXPECT_TRUE(c->countbagint->activeSelf());
    f.network.setReachable(true);
    countBadge(kEmptyCart);
    EXPECT_FALSE(c->countbagint->activeSelf());
}

// Every row's picture is asked for at once; they arrive out of order, one fails: each row
// shows its own (told apart by width) and the failed one keeps its placeholder.
TEST_F(Cart, PicturesAreInFlightTogetherAndEachRowGetsItsOwn) {
    openCart(cartReply({cartRecord("31", "b1", "150,000", "1", "https://shop.test/p/31.png", "1"),
                        cartRecord("45", "b2", "15,000", "1", "https://shop.test/p/45.png", "0"),
                        cartRecord("52", "b3", "15,000", "1", "https://shop.test/p/52.png", "0"),
                        cartRecord("60", "b4", "15,000", "1", "https://shop.test/p/60.png", "0")}));
    for (const char* name : {"/p/31.png", "/p/45.png", "/p/52.png", "/p/60.png"})
        ASSERT_EQ(pendingTo(name).url, std::string("https://shop.test") + name) << "before any picture arrives";
    // Answers come last row first, with the second row's failing, so a picture handed out by order
    // of arrival would show up as a wrong width.
    f.transport.reply(pendingTo("/p/60.png").id, 200, pngBytes(13, 4, 0, 200, 0));
    f.transport.reply(pendingTo("/p/52.png").id, 200, pngBytes(12, 4, 0, 0, 200));
    f.transport.reply(pendingTo("/p/45.png").id, 404, "");
    f.transport.reply(pendingTo("/p/31.png").id, 200, pngBytes(10, 5, 200, 0, 0));
    f.frames();
    // Gives 0 for a row with no picture, so a missing one fails the width check instead of being
    // read through null.
    const auto width = [&](std::size_t k) {
        auto* img = row(k)->child(1)->get<platform::Image>();
        return img->picture ? img->picture->width : 0;
    };
    EXPECT_EQ(width(0), 10);
    // The picture is 10 by 5 and its box 376 by 188, the same two to one; a row without the big
    // mark gets a square of 360 even for a 12 by 4 picture.
    EXPECT_EQ(row(0)->child(1)->rect.sizeDelta, (platform::Vec2{376, 188})) << "a big picture";
    EXPECT_EQ(row(1)->child(1)->get<platform::Image>()->picture, nullptr) << "no other row's picture";
    EXPECT_EQ(width(2), 12);
    EXPECT_EQ(width(3), 13);
    EXPECT_EQ(row(2)->child(1)->rect.sizeDelta, (platform::Vec2{360, 360}));
}

TEST_F(Cart, ARowRemovedWhileItsPictureLoadsLendsItToNoOtherRow) {
    openCart(cartReply({cartRecord("31", "b1", "150,000", "1", "https://shop.test/p/31.png"),
                        cartRecord("45", "b2", "15,000", "1", "https://shop.test/p/45.png")}));
    // The request is taken before the press because positions shift: once the first row is gone,
    // row(0) is the line of product 45.
    auto first = f.transport.requestsTo("/p/31.png");
    ASSERT_EQ(first.size(), 1u);
    press(row(0)->child(6));  // deleted while its picture is on the way
    f.frames();
    ASSERT_EQ(cart().bagcontianer->childCount(), 1u);
    f.transport.reply(first[0].id, 200, pngBytes(8, 4, 200, 0, 0));
    f.frames();
    // The remaining row's own picture fails, so any picture found in it could only be the late one
    // of the deleted row.
    f.transport.reply(f.transport.requestsTo("/p/45.png").at(0).id, 404, "");
    f.frames();
    EXPECT_EQ(row(0)->child(1)->get<platform::Image>()->picture, nullptr)
        << "the row whose picture failed keeps its placeholder";
}

TEST_F(Cart, ClosingThePanelGivesUpThePicturesOnTheirWay) {
    openCart(cartReply({cartRecord("31", "b1", "150,000", "1", "https://shop.test/p/31.png"),
                        cartRecord("45", "b2", "15,000", "1", "https://shop.test/p/45.png")}));
    const auto p31 = pendingTo("/p/31.png").id, p45 = pendingTo("/p/45.png").id;
    c->bagclose();
    f.frames();
    EXPECT_TRUE(f.transport.wasCancelled(p31));
    EXPECT_TRUE(f.transport.wasCancelled(p45));
    EXPECT_EQ(cart().bagcontianer->childCount(), 0u);
}

}  // namespace

namespace {

// Quick taps while the shop is slow: one count update of the row is on its way at a time,
// and its reply sends the count shown by then, so the shop ends at the count on screen.
TEST_F(Cart, QuickTapsSendOneUpdateAtATimeAndTheLastCountArrives) {
    countBadge(cartReply({cartRecord("31", "b1", "150,000", "1")}));
    openCart(cartReply({cartRecord("31", "b1", "150,000", "1")}));
    // The first press goes out with 2; the other five change the screen alone and wait. That makes
    // 1 + 6 = 7 pieces, and 7 x 150000 = 1050000.
    for (int i = 0; i < 6; ++i) press(row(0)->child(5));
    EXPECT_EQ(text(row(0)->child(4)), "7");
    EXPECT_EQ(badge(), "7");
    EXPECT_EQ(subtotal(), "1050000 تومان");
    auto sent = f.transport.requestsTo("/update_cart");
    ASSERT_EQ(sent.size(), 1u) << "one in flight";
    EXPECT_EQ(sent[0].field("count"), "2");
    answer("/update_cart", R"({"status":"200"})");
    sent = f.transport.requestsTo("/update_cart");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].field("count"), "7") << "the count shown when the first came back";
    // Taken before the second reply, so the one extra invoice request belongs to the update that
    // settled the count.
    const auto invoices = f.transport.requestsTo("/generate_factor").size();
    answer("/update_cart", R"({"status":"200"})");
    EXPECT_EQ(f.transport.requestsTo("/update_cart").size(), 2u) << "nothing left to send";
    EXPECT_EQ(f.transport.requestsTo("/generate_factor").size(), invoices + 1);
}

// At the shop's line limit a plus is refused: the row, the badge and the subtotal go back
// to the shop's count and the panel says why.
TEST_F(Cart, ARefusedPlusGoesBackToTheShopsCountAndSaysWhy) {
    countBadge(cartReply({cartRecord("31", "b1", "150,000", "1000"), cartRecord("45", "b2", "15,000", "1")}));
    openCart(cartReply({cartRecord("31", "b1", "150,000", "1000"), cartRecord("45", "b2", "15,000", "1")}));
    ASSERT_EQ(badge(), "1001");
    // Two presses, one request: the first asks for 1001, the second is held back and shows only on
    // screen, as 1002.
    press(row(0)->child(5));
    press(row(0)->child(5));
    EXPECT_EQ(text(row(0)->child(4)), "1002");
    answer("/update_cart", R"({"status":"422","data":{}})");
    // One refusal undoes both presses, back to the 1000 the shop last gave. The line total is
    // 150000 x 1000 = 150000000, and with the other row's 15000 the subtotal is 150015000.
    EXPECT_EQ(text(row(0)->child(4)), "1000");
    EXPECT_EQ(text(item(0)->child(2)), "1000");
    EXPECT_EQ(text(item(0)->child(1)), "150000000 تومان");
    EXPECT_EQ(badge(), "1001");
    EXPECT_EQ(subtotal(), "150015000 تومان");
    Node* message = node("canvas/content/cart/message");
    EXPECT_TRUE(message->shown());
    EXPECT_EQ(text(message->at("0/1")), "تعداد این کالا در سبد خرید بیش از این نمی‌شود.");
    // A held-back count is dropped after a refusal, whereas after an accepted update it is sent.
    EXPECT_EQ(f.transport.requestsTo("/update_cart").size(), 1u) << "the refused count is not sent again";
    press(message->at("0/2"));
    EXPECT_FALSE(message->activeSelf());
}

// A shop that answers with no shop reply (an empty body, a web server's error page, a cut
// connection) changes nothing shown: the try-again notice comes up instead.
TEST_F(Cart, AReplyThatIsNoShopAnswerChangesNothingShown) {
    struct Case {
        const char* name;
        long status;
        const char* body;
        bool cut;
    } cases[] = {
        {"empty", 200, "", false},
        {"html", 502, "<html><body><h1>502 Bad Gateway</h1></body></html>", false},
        {"no status", 200, "{}", false},
        {"cut", 0, "", true},
    };
    Node* notice = node("canvas/panels/notconnection");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        countBadge(cartReply({cartRecord("31", "b1", "150,000", "2")}));
        // The badge.
        c->countbagvoid();
        // A cut connection is reported as a failure with no reply at all; the other cases deliver
        // a reply that holds no shop status.
        if (k.cut) f.transport.fail(pendingTo("/get_cart").id);
        else f.transport.reply(pendingTo("/get_cart").id, k.status, k.body);
        f.frames();
        EXPECT_EQ(badge(), "2");
        EXPECT_TRUE(c->countbagint->activeSelf());
        // The list.
        c->bagclick();
        if (k.cut) f.transport.fail(pendingTo("/get_cart").id);
        else f.transport.reply(pendingTo("/get_cart").id, k.status, k.body);
        f.frames();
        EXPECT_FALSE(cart().notexistbag->activeSelf()) << "not the empty-cart notice";
        EXPECT_TRUE(notice->activeSelf()) << "the try-again notice";
        notice->setActive(false);
        c->bagclick();  // closes
        f.run(0.3);
    }
}

// The shop sends at most 100 lines a reply: every page is read and every line counted.
TEST_F(Cart, ACartOfManyPagesIsReadWholeByTheListAndTheBadge) {
    std::vector<std::string> all;
    for (int i = 0; i < 250; ++i) all.push_back(cartRecord(std::to_string(1000 + i), "b" + std::to_string(i), "15,000", "2"));
    auto page = [&](std::size_t from) {
        // A page holds up to 100 lines and its end is capped at the list's size, so from 200 it
        // runs to 250 and has 50.
        return cartReply(std::vector<std::string>(all.begin() + from, all.begin() + std::min(all.size(), from + 100)));
    };
    c->bagclick();
    // The next page is asked for once the last one is answered, with the number of lines read so
    // far as its offset.
    for (const char* offset : {"", "100", "200"}) {
        auto asked = pendingTo("/get_cart");
        EXPECT_EQ(asked.field("limit"), "100");
        EXPECT_EQ(asked.field("offset"), offset);
        answer("/get_cart", page(asked.field("offset").empty() ? 0 : std::stoul(asked.field("offset"))));
    }
    EXPECT_EQ(cart().bagcontianer->childCount(), 250u);
    // 250 lines x 2 pieces x 15000 = 7500000; the badge below counts 250 x 2 = 500.
    EXPECT_EQ(subtotal(), "7500000 تومان");
    c->countbagvoid();
    for (const char* offset : {"", "100", "200"}) {
        auto asked = pendingTo("/get_cart");
        EXPECT_EQ(asked.field("offset "), offset);
        answer("/get_cart", page(asked.field("offset ").empty() ? 0 : std::stoul(asked.field("offset "))));
    }
    EXPECT_EQ(badge(), "500");
    // A shop that ignores the offset sends the first page again: that is the end.
    c->countbagvoid();
    answer("/get_cart", page(0));
    answer("/get_cart", page(0));
    // One page of 100 lines at 2 pieces is 200: the repeated page ends the reading and is not
    // added again.
    EXPECT_EQ(badge(), "200");
    // Three requests for the list, three for the badge and two here make eight, so neither full
    // reading asked past its short last page.
    EXPECT_EQ(f.transport.requestsTo("/get_cart").size(), 8u) << "no third page asked";
}

// A hostile shop's counts never make the badge wrap negative.
TEST_F(Cart, TheBadgeSumNeverWraps) {
    countBadge(cartReply({cartRecord("31", "b1", "1", "2147483647"), cartRecord("45", "b2", "1", "2147483647"),
                          cartRecord("52", "b3", "1", "-2147483648")}));
    // Plain addition of the three counts gives 2147483646, one less than expected here. So the sum
    // stops at the largest 32-bit value and the negative line takes nothing off it.
    EXPECT_EQ(badge(), "2147483647");
}

}  // namespace

namespace {

// A tap on a row's count opens a number entry: a count from 1 to the shop's line limit,
// in Persian or Latin digits, goes to the shop as one update; anything else is refused
// on the spot.
TEST_F(Cart, TheCountEntrySendsOneUpdateOfATypedCount) {
    countBadge(cartReply({cartRecord("31", "b1", "150,000", "2")}));
    openCart(cartReply({cartRecord("31", "b1", "150,000", "2")}));
    // Inside the entry, 0/1 is the input, 0/2 the range note, 0/3 confirms and 0/4 cancels.
    Node* entry = node("canvas/content/cart/countentry");
    auto* input = entry->at("0/1")->get<platform::InputField>();
    Node* range = entry->at("0/2");
    press(row(0)->child(4));
    ASSERT_TRUE(entry->shown());
    EXPECT_EQ(input->text, "2");
    for (const char* typed : {"0", "1001", "", "00"}) {
        SCOPED_TRACE(typed);
        input->setText(typed);
        // The note is hidden before each confirm, so that every refused text must show it anew.
        range->setActive(false);
        press(entry->at("0/3"));
        EXPECT_TRUE(entry->activeSelf()) << "still open";
        EXPECT_TRUE(range->activeSelf()) << "the range note";
    }
    EXPECT_TRUE(f.transport.requestsTo("/update_cart").empty());
    input->setText("۱۲");
    press(entry->at("0/3"));
    EXPECT_FALSE(entry->activeSelf());
    // The typed Persian digits come back as the number 12, in Latin digits on the row and in the
    // request; 12 x 150000 = 1800000.
    EXPECT_EQ(text(row(0)->child(4)), "12");
    EXPECT_EQ(badge(), "12");
    EXPECT_EQ(subtotal(), "1800000 تومان");
    auto sent = f.transport.requestsTo("/update_cart");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("count"), "12");
    // Cancel changes nothing.
    press(row(0)->child(4));
    // 1000 is within the range, so it is the cancel button and not the range check that keeps it
    // from the shop.
    input->setText("1000");
    press(entry->at("0/4"));
    EXPECT_FALSE(entry->activeSelf());
    EXPECT_EQ(text(row(0)->child(4)), "12");
    EXPECT_EQ(f.transport.requestsTo("/update_cart").size(), 1u);
}

}  // namespace
