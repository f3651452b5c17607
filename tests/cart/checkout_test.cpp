// The checkout: its totals, the choices Pay needs, the coupon and the bank pages.
#include "cart/ZarinpalExample.h"
#include "cart/invoice_lines.h"
#include "platform/links/browser.h"
#include "platform/links/link_hub.h"
#include "platform/loop/app_context.h"
#include "platform/automation/reach.h"
#include "platform/payment/payment_client.h"
#include "tests/cart/cart_fixture.h"

using namespace cart_testing;
using shop::InvoiceFigures;
using shop::InvoiceLines;

namespace {

TEST(InvoiceLines, EightCasesOfThresholdChoicesAndCoupon) {
    using P = InvoiceLines::Postage;
    const InvoiceFigures below{500000, 45000, 30000, 50000, 1000000};
    const InvoiceFigures above{1200000, 108000, 30000, 50000, 1000000};
    struct Case {
        const InvoiceFigures* f;
        bool chosen, coupon;
        P postage;
        std::int64_t discount, total;
    } cases[] = {
        {&above, true, false, P::Free, 0, 1308000},      {&above, true, true, P::Free, 50000, 1258000},
        {&above, false, false, P::Zero, 0, 1308000},     {&above, false, true, P::Zero, 50000, 1258000},
        {&below, true, false, P::Amount, 0, 575000},     {&below, true, true, P::Amount, 50000, 525000},
        {&below, false, false, P::Unchanged, 0, 545000}, {&below, false, true, P::Unchanged, 50000, 495000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.f->subtotal << " chosen " << c.chosen << " coupon " << c.coupon);
        InvoiceLines l = shop::invoiceLines(*c.f, c.chosen, c.coupon);
        EXPECT_EQ(l.postage, c.postage);
        if (c.postage == P::Amount) {
            EXPECT_EQ(l.postageAmount, 30000);
        }
        EXPECT_EQ(l.discount, c.discount);
        EXPECT_EQ(l.total, c.total);
    }
    // No threshold known yet: every subtotal ships free.
    EXPECT_EQ(shop::invoiceLines({500000, 45000, 30000, 0, 0}, true, false).postage, P::Free);
    // Signed comparison: a subtotal gone below zero is below any positive threshold.
    EXPECT_EQ(shop::invoiceLines({-10, 0, 30000, 0, 1000000}, true, false).postage, P::Amount);
}

struct Checkout : CartPanel {
    static constexpr const char* kInvoice =
        R"({"status":"200","data":{"fs_id":"inv42","fs_totall_tax":45000,"fs_pirce_post":30000,"fs_off_value":50000,"fs_totall_price":575000}})";

    Node* line(int k) { return cart().finallsumobj->child(static_cast<std::size_t>(k)); }
    std::string lineText(int k) { return text(line(k)); }
    Node* at(Node* n, const char* path) { return n->at(path); }
    Node* addressMark() { return at(c->changeadressobj, "1/0/0/0"); }
    Node* postMark() { return at(cart().post, "1/1/0"); }
    Node* mellatMark() { return at(cart().payobj, "2/0/1/0"); }
    Node* zarinpalMark() { return at(cart().payobj, "3/0/1/0"); }
    platform::InputField* couponInput() { return cart().payobj->child(4)->get<platform::InputField>(); }
    std::string couponLabel() { return text(cart().takhfifbutton->child(0)); }
    std::vector<bool> errors() {
        return {c->changeadressobj->child(3)->activeSelf(), c->changeadressobj->child(4)->activeSelf(),
                cart().post->child(2)->activeSelf(),           cart().post->child(3)->activeSelf(),
                cart().payobj->child(5)->activeSelf(),         cart().payobj->child(6)->activeSelf()};
    }
    const std::vector<std::string>& opened() { return platform::browserOf(*f.app).opened(); }

    // A cart of one row at `price`, then the checkout view.
    void checkoutWith(const std::string& price = "500,000") {
        f.prefs.setString("state_name", "تهران");
        f.prefs.setString("city_name", "تهران");
        f.prefs.setString("address", "خیابان آزادی، پلاک ۱۲");
        f.settings.set("bankPageUrl", "https://shop.test/go_bank/");
        openCart(cartReply({cartRecord("31", "b1", price, "1")}));
        press(cart().sumobj->child(1));
        f.frames();
    }
    void figures(int T, int P, int O, int F) {
        f.prefs.setInt("fs_totall_tax", T);
        f.prefs.setInt("fs_price_post", P);
        f.prefs.setInt("fs_off_value", O);
        f.prefs.setInt("post", F);
    }
    void tick(Node* mark) { press(mark->parent()); }
};

TEST_F(Checkout, ContinueShowsTheFourBlocksWithTheAddressAndAsksForTheFigures) {
    f.prefs.setInt("fs_totall_tax", 45000);
    const auto before = f.transport.requestsTo("/generate_factor").size();
    checkoutWith();
    EXPECT_FALSE(cart().scrollviewproduct->activeSelf());
    EXPECT_FALSE(cart().sumobj->activeSelf());
    for (Node* block : {c->changeadressobj, cart().post, cart().payobjparant, cart().finallsumobj})
        EXPECT_TRUE(block->shown()) << block->name();
    EXPECT_EQ(lineText(0), "500000 تومان");
    EXPECT_EQ(lineText(8), "45000 تومان");
    EXPECT_EQ(lineText(3), "545000 تومان");
    EXPECT_EQ(lineText(1), "0 تومان");
    EXPECT_EQ(text(at(c->changeadressobj, "1/0")), "تهران، تهران، خیابان آزادی، پلاک ۱۲");
    EXPECT_EQ(text(at(c->changeadressobj, "2/0")), "افزودن آدرس") << "the line was empty before";
    auto sent = f.transport.requestsTo("/generate_factor");
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().field("tell"), f.prefs.getString("upro_tell"));
    EXPECT_EQ(sent.back().field("off_code"), "");
    press(cart().finallsumobj->child(5));  // back to the list
    press(cart().sumobj->child(1));
    EXPECT_EQ(text(at(c->changeadressobj, "2/0")), "ویرایش آدرس");
}

// Amounts past what a 32-bit integer holds (the shop takes 1000 pieces a line) add up in
// full on screen; the store's 32-bit keys keep the largest amount they can.
TEST_F(Checkout, ACartWorthMoreThanTwoBillionTomanAddsUpInFull) {
    f.prefs.setInt("fs_totall_tax", 45000);
    openCart(cartReply({cartRecord("31", "b1", "1,950,100", "1000"), cartRecord("45", "b2", "640,000", "1000")}));
    EXPECT_EQ(text(item(0)->child(1)), "1950100000 تومان");
    EXPECT_EQ(subtotal(), "2590100000 تومان");
    EXPECT_EQ(f.prefs.getInt("sumbag"), 2147483647);
    press(row(1)->child(5));  // one piece more
    EXPECT_EQ(subtotal(), "2590740000 تومان");
    press(cart().sumobj->child(1));
    f.frames();
    EXPECT_EQ(lineText(0), "2590740000 تومان");
    EXPECT_EQ(lineText(3), "2590785000 تومان");
}

TEST_F(Checkout, ThePartsTwoWorkedExamples) {
    checkoutWith("500,000");
    figures(45000, 30000, 50000, 1000000);
    tick(addressMark());
    EXPECT_TRUE(f.transport.requestsTo("/generate_factor").size() > 0);
    tick(postMark());
    answer("/generate_factor", kInvoice);
    EXPECT_EQ(lineText(1), "30000 تومان");
    EXPECT_EQ(lineText(3), "575000 تومان");
    EXPECT_EQ(lineText(2), "0 تومان");
    EXPECT_FALSE(f.transport.requestsTo("/get_tax_and_price").empty());

    f.prefs.setString("takhfifcode", "OFF");
    tick(postMark());
    tick(postMark());
    answer("/generate_factor", kInvoice);
    EXPECT_EQ(lineText(2), "50000 تومان");
    EXPECT_EQ(lineText(3), "525000 تومان");
}

TEST_F(Checkout, AboveTheThresholdShippingIsFree) {
    checkoutWith("1,200,000");
    figures(45000, 30000, 50000, 1000000);
    tick(addressMark());
    tick(postMark());
    answer("/generate_factor", kInvoice);
    EXPECT_EQ(lineText(1), "ارسال رایگان");
    EXPECT_EQ(lineText(3), "1245000 تومان");
}

TEST_F(Checkout, AMarkAloneResetsPostageAndAsksNothing) {
    checkoutWith();
    figures(45000, 30000, 0, 1000000);
    f.frames();
    const auto before = f.transport.requestsTo("/generate_factor").size();
    tick(addressMark());
    EXPECT_TRUE(addressMark()->activeSelf());
    EXPECT_EQ(lineText(1), "0 تومان");
    EXPECT_EQ(lineText(3), "545000 تومان");
    EXPECT_EQ(f.transport.requestsTo("/generate_factor").size(), before);
}

TEST_F(Checkout, PayMarksOnlyTheFirstMissingChoice) {
    checkoutWith();
    struct Case {
        bool address, post, mellat;
        std::vector<bool> errors;
    } cases[] = {
        {false, false, false, {true, true, false, false, false, false}},
        {false, true, true, {true, true, false, false, false, false}},
        {true, false, false, {false, false, true, true, false, false}},
        {true, true, false, {false, false, false, false, true, true}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.address << k.post << k.mellat);
        addressMark()->setActive(k.address);
        postMark()->setActive(k.post);
        mellatMark()->setActive(k.mellat);
        for (auto [block, a, b] : {std::tuple{c->changeadressobj, 3, 4}, {cart().post, 2, 3}, {cart().payobj, 5, 6}}) {
            block->child(a)->setActive(false);
            block->child(b)->setActive(false);
        }
        c->Pay();
        EXPECT_EQ(errors(), k.errors);
    }
    // Ticking a block's own mark clears its error marks.
    c->Pay();
    tick(mellatMark());
    EXPECT_EQ(errors(), (std::vector<bool>(6, false)));
}

// A block's error tint lies over the whole block, but a finger still reaches the block's
// controls through it: the marks that clear the error, the address button, the coupon.
TEST_F(Checkout, TheErrorTintLetsTheBlocksControlsBeTapped) {
    checkoutWith();
    f.frames(120);  // the panel has slid in
    for (auto [block, a, b] : {std::tuple{c->changeadressobj, 3, 4}, {cart().post, 2, 3}, {cart().payobj, 5, 6}}) {
        block->child(a)->setActive(true);
        block->child(b)->setActive(true);
    }
    for (Node* control : {addressMark()->parent(), c->changeadressobj->child(2), postMark()->parent(),
                          mellatMark()->parent(), cart().takhfifbutton}) {
        platform::automation::scrollIntoView(f.app->scene()->root(), *control, control->path());
        auto reach = platform::automation::tapReach(f.app->scene()->root(), *control, control->path());
        EXPECT_TRUE(reach.ok) << reach.error;
    }
}

TEST_F(Checkout, BothGatewaysOpenMellatThenZarinpalAndThePanelSlidesOut) {
    checkoutWith();
    for (Node* m : {addressMark(), postMark(), mellatMark(), zarinpalMark()}) m->setActive(true);
    c->Pay();
    auto sent = pendingTo("/generate_factor");
    EXPECT_EQ(sent.field("tell"), f.prefs.getString("username"));
    answer("/generate_factor", kInvoice);
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://shop.test/go_bank/inv42/1", "https://shop.test/go_bank/inv42/4"}));
    EXPECT_EQ(f.prefs.getString("factorid"), "inv42");
    EXPECT_EQ(colour(kCartIcon), kGrey);
    f.run(0.3);
    EXPECT_FALSE(node("canvas/content/cart")->activeSelf());
}

TEST_F(Checkout, ARefusedInvoiceOpensNothing) {
    checkoutWith();
    for (Node* m : {addressMark(), postMark(), mellatMark()}) m->setActive(true);
    c->Pay();
    answer("/generate_factor", R"({"status":"403","data":{}})");
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(node("canvas/content/cart")->activeSelf());
}

TEST_F(Checkout, ZarinpalPaysInTheAppAndTheAuthorityGoesToTheShop) {
    f.settings.set("paymentGatewayUrl", "https://shop.test/go_bank/");
    checkoutWith();
    for (Node* m : {addressMark(), postMark()}) m->setActive(true);
    tick(zarinpalMark());  // ticking the gateway starts the payment client too
    ASSERT_TRUE(platform::paymentOf(*f.app).initialized());
    c->Pay();
    answer("/generate_factor", kInvoice);
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://shop.test/go_bank/inv42/4"}));
    auto& links = platform::linksOf(*f.app);
    // Anyone may open a link of the app: a malformed one is not reported, a forged one is
    // reported and refused by the shop, and neither stops the gateway's own.
    links.activate("kitshop://payment?paid");
    EXPECT_TRUE(f.transport.requestsTo("/pay").empty());
    links.activate("kitshop://payment?paid?Authority=A0000&Status=OK");
    EXPECT_EQ(pendingTo("/pay").field("Authority"), "A0000");
    answer("/pay", R"({"status":"403","data":{}})");
    // The gateway's page comes back through the app's link with the authority.
    EXPECT_TRUE(links.activate("kitshop://payment?paid?Authority=A0f3&Status=OK"));
    auto pay = pendingTo("/pay");
    std::vector<std::string> names;
    for (auto& [n, v] : pay.fields()) names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"content_type", "Api", "user_id", "fs_id", "Authority"}));
    EXPECT_EQ(pay.field("fs_id"), "inv42");
    EXPECT_EQ(pay.field("Authority"), "A0f3");
    EXPECT_EQ(f.prefs.getString("authorityid"), "A0f3");
    answer("/pay", R"({"status":"200","data":{"fs_id":"inv42"}})");
    // Taken by the shop: the purchase is over, and the same link again reports nothing.
    links.activate("kitshop://payment?paid?Authority=A0f3&Status=OK");
    links.activate("kitshop://payment?paid?Authority=A0f4&Status=OK");
    EXPECT_EQ(f.transport.requestsTo("/pay").size(), 2u);
}

TEST_F(Checkout, AnAppliedCouponComesOffWithoutAskingAndARejectedOneResetsTheBox) {
    checkoutWith();
    figures(45000, 30000, 50000, 1000000);
    couponInput()->setText("OFF10");
    press(cart().takhfifbutton);
    auto ask = pendingTo("/add_off");
    EXPECT_EQ(ask.field("off_code"), "OFF10");
    answer("/add_off", R"({"status":"200","data":{"code":"OFF10"}})");
    EXPECT_EQ(f.prefs.getString("takhfifcode"), "OFF10");
    EXPECT_EQ(couponLabel(), "حذف");
    EXPECT_FALSE(couponInput()->interactable);
    EXPECT_EQ(lineText(2), "50000 تومان");

    const auto asked = f.transport.requestsTo("/add_off").size();
    press(cart().takhfifbutton);
    EXPECT_EQ(f.transport.requestsTo("/add_off").size(), asked) << "removed without a request";
    EXPECT_EQ(f.prefs.getString("takhfifcode"), "");
    EXPECT_EQ(couponLabel(), "ثبت");
    EXPECT_TRUE(couponInput()->interactable);
    EXPECT_EQ(couponInput()->text, "");
    EXPECT_EQ(lineText(2), "0 تومان");

    couponInput()->setText("NOPE");
    press(cart().takhfifbutton);
    answer("/add_off", R"({"status":"404","data":{}})");
    EXPECT_TRUE(cart().wrongcode->activeSelf());
    EXPECT_EQ(lineText(3), "500000 تومان") << "the subtotal alone";
    EXPECT_EQ(couponInput()->text, "");
    EXPECT_TRUE(couponInput()->interactable);
    EXPECT_EQ(couponLabel(), "ثبت");
}

TEST_F(Checkout, BackAndReopeningClearTheChoicesAndTheCoupon) {
    checkoutWith();
    for (Node* m : {addressMark(), postMark(), mellatMark()}) m->setActive(true);
    f.prefs.setString("takhfifcode", "OFF10");
    cart().post->child(2)->setActive(true);
    press(cart().finallsumobj->child(5));
    EXPECT_FALSE(addressMark()->activeSelf());
    EXPECT_FALSE(mellatMark()->activeSelf());
    EXPECT_EQ(f.prefs.getString("takhfifcode"), "");
    EXPECT_TRUE(cart().scrollviewproduct->activeSelf());
    EXPECT_FALSE(cart().finallsumobj->activeSelf());
    EXPECT_FALSE(c->changeadressobj->activeSelf());

    press(cart().sumobj->child(1));
    postMark()->setActive(true);
    cart().post->child(2)->setActive(true);
    c->bagclick();  // closes
    f.run(0.3);
    c->bagclick();
    EXPECT_FALSE(postMark()->activeSelf());
    EXPECT_FALSE(cart().post->child(2)->activeSelf());
    EXPECT_FALSE(cart().finallsumobj->activeSelf());
}

TEST_F(Checkout, TheAddressButtonLeadsToTheAccountAddressPageOnTheWayToPaying) {
    checkoutWith();
    press(c->changeadressobj->child(2));
    EXPECT_EQ(f.prefs.getString("resumbuy"), "true");
    EXPECT_EQ(colour(kCartIcon), kGrey);
    EXPECT_EQ(colour(kAccountIcon), kOrange);
    EXPECT_TRUE(shown("canvas/content/account/addressac"));
    EXPECT_EQ(c->baganim->get<platform::Animator>()->current, "upmenuback");
    EXPECT_EQ(c->checkoutAddressBox(), f.node("canvas/content/cart/body/content/checkout/scroll/blocks/changeadressobj")) << "the address page writes into this box";
}

}  // namespace
