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
using shop::Invoice;

namespace {

platform::Data01 invoiceRecord(std::int64_t tax, std::int64_t post, std::int64_t off, std::int64_t total) {
    platform::Data01 d;
    d.fs_totall_tax = tax;
    d.fs_pirce_post = post;
    d.fs_off_value = off;
    d.fs_totall_price = total;
    return d;
}

// The lines come from one invoice: the shop's total wins and the subtotal is what its
// other figures leave, so the five lines always add up.
TEST(InvoiceLines, TheShopsTotalWinsAndTheLinesAddUp) {
    struct Case {
        platform::Data01 record;
        std::int64_t phoneSubtotal;
        std::vector<std::string> lines;  // subtotal, tax, postage, discount, total
    } cases[] = {
        {invoiceRecord(72900, 25000, 0, 907900), 810000,
         {"810000 تومان", "72900 تومان", "25000 تومان", "0 تومان", "907900 تومان"}},
        {invoiceRecord(65610, 25000, 81000, 819610), 810000,
         {"810000 تومان", "65610 تومان", "25000 تومان", "81000 تومان", "819610 تومان"}},
        // The phone's subtotal is behind the shop's (a count still on its way): the shop's invoice is shown.
        {invoiceRecord(108000, 0, 0, 1308000), 1000000,
         {"1200000 تومان", "108000 تومان", "ارسال رایگان", "0 تومان", "1308000 تومان"}},
        // Ten digits, past any 32-bit figure.
        {invoiceRecord(8999999910, 0, 0, 108999999910), 0,
         {"100000000000 تومان", "8999999910 تومان", "ارسال رایگان", "0 تومان", "108999999910 تومان"}},
        // A shop that sends no total: the phone's subtotal and the lines' sum.
        {invoiceRecord(45000, 30000, 50000, 0), 500000,
         {"500000 تومان", "45000 تومان", "30000 تومان", "50000 تومان", "525000 تومان"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        auto inv = shop::invoiceFrom(c.record, c.phoneSubtotal);
        ASSERT_TRUE(inv);
        auto l = shop::invoiceLines(inv);
        EXPECT_EQ((std::vector<std::string>{l.subtotal, l.tax, l.postage, l.discount, l.total}), c.lines);
    }
    // Figures whose sum cannot be held are no invoice.
    EXPECT_FALSE(shop::invoiceFrom(invoiceRecord(INT64_MAX, 0, 0, -5), 0));
    EXPECT_FALSE(shop::invoiceFrom(invoiceRecord(INT64_MAX, 10, 0, 0), 1));
    // Before the first invoice every line waits.
    EXPECT_EQ(shop::invoiceLines(std::nullopt).total, "…");
    EXPECT_EQ(shop::freeShippingHint(810000, 1000000), "190000 تومان تا ارسال رایگان");
    EXPECT_EQ(shop::freeShippingHint(1000000, 1000000), "");
    EXPECT_EQ(shop::freeShippingHint(810000, 0), "") << "the threshold not known yet";
}

struct Checkout : CartPanel {
    // The total is 500000 + 45000 + 30000 = 575000, before the coupon value. The reply says
    // fs_pirce_post while the stored preference is fs_price_post; both spellings are needed as
    // they stand.
    static constexpr const char* kInvoice =
        R"({"status":"200","data":{"fs_id":"inv42","fs_totall_tax":45000,"fs_pirce_post":30000,"fs_off_value":50000,"fs_totall_price":575000}})";

    // Lines by index: 0 subtotal, 1 postage, 2 discount, 3 total, 8 tax; child 5 is the button
    // back to the list.
    Node* line(int k) { return cart().finallsumobj->child(static_cast<std::size_t>(k)); }
    std::string lineText(int k) { return text(line(k)); }
    Node* at(Node* n, const char* path) { return n->at(path); }
    Node* addressMark() { return at(c->changeadressobj, "1/0/0/0"); }
    Node* postMark() { return at(cart().post, "1/1/0"); }
    Node* mellatMark() { return at(cart().payobj, "2/0/1/0"); }
    Node* zarinpalMark() { return at(cart().payobj, "3/0/1/0"); }
    platform::InputField* couponInput() { return cart().payobj->child(4)->get<platform::InputField>(); }
    std::string couponLabel() { return text(cart().takhfifbutton->child(0)); }
    // Two marks per block, in the order address, post, payment. The expected vectors in the Pay
    // test rely on this order.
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
    void tick(Node* mark) { press(mark->parent()); }
    // The five lines: subtotal, tax, postage, discount, total.
    std::vector<std::string> lines() { return {lineText(0), lineText(8), lineText(1), lineText(2), lineText(3)}; }
    static std::string invoice(std::int64_t tax, std::int64_t post, std::int64_t off, std::int64_t total) {
        return R"({"status":"200","data":{"fs_id":"inv42","fs_totall_tax":)" + std::to_string(tax) +
               R"(,"fs_pirce_post":)" + std::to_string(post) + R"(,"fs_off_value":)" + std::to_string(off) +
               R"(,"fs_totall_price":)" + std::to_string(total) + R"(,"post":1000000}})";
    }
};

const std::vector<std::string> kWaiting(5, "…");

TEST_F(Checkout, ContinueShowsTheFourBlocksWithTheAddressAndAsksForTheFigures) {
    const auto before = f.transport.requestsTo("/generate_factor").size();
    checkoutWith();
    EXPECT_FALSE(cart().scrollviewproduct->activeSelf());
    EXPECT_FALSE(cart().sumobj->activeSelf());
    for (Node* block : {c->changeadressobj, cart().post, cart().payobjparant, cart().finallsumobj})
        EXPECT_TRUE(block->shown()) << block->name();
    EXPECT_EQ(lines(), kWaiting) << "no figure before the shop's invoice";
    EXPECT_EQ(text(at(c->changeadressobj, "1/0")), "تهران، تهران، خیابان آزادی، پلاک ۱۲");
    EXPECT_EQ(text(at(c->changeadressobj, "2/0")), "افزودن آدرس") << "the line was empty before";
    auto sent = f.transport.requestsTo("/generate_factor");
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().field("tell"), f.prefs.getString("upro_tell"));
    EXPECT_EQ(sent.back().field("off_code"), "");
    answer("/generate_factor", invoice(45000, 30000, 0, 575000));
    EXPECT_EQ(lines(), (std::vector<std::string>{"500000 تومان", "45000 تومان", "30000 تومان", "0 تومان", "575000 تومان"}));
    press(cart().finallsumobj->child(5));  // back to the list
    press(cart().sumobj->child(1));
    EXPECT_EQ(text(at(c->changeadressobj, "2/0")), "ویرایش آدرس");
    EXPECT_EQ(lines(), kWaiting) << "a new checkout waits for its own invoice";
}

// An empty city leaves no empty place in the address line.
TEST_F(Checkout, TheAddressLineJoinsOnlyThePartsThatAreStored) {
    f.prefs.setString("state_name", "تهران");
    f.prefs.setString("address", "خیابان آزادی، پلاک ۱۲");
    openCart(cartReply({cartRecord("31", "b1", "500,000", "1")}));
    press(cart().sumobj->child(1));
    EXPECT_EQ(text(at(c->changeadressobj, "1/0")), "تهران، خیابان آزادی، پلاک ۱۲");
    answer("/generate_factor", invoice(45000, 30000, 0, 575000));
    // Saved on the account's address page on the way to paying: the line and the invoice follow it.
    f.prefs.setString("state_name", "اصفهان");
    const auto asked = f.transport.requestsTo("/generate_factor").size();
    c->backToCheckout();
    EXPECT_EQ(text(at(c->changeadressobj, "1/0")), "اصفهان، خیابان آزادی، پلاک ۱۲");
    EXPECT_EQ(f.transport.requestsTo("/generate_factor").size(), asked + 1);
    EXPECT_EQ(pendingTo("/generate_factor").field("state"), "اصفهان");
    answer("/generate_factor", invoice(45000, 50000, 0, 595000));
    EXPECT_EQ(lineText(1), "50000 تومان");
}

// Amounts past what a 32-bit integer holds (the shop takes 1000 pieces a line) add up in
// full on screen; the store's 32-bit keys keep the largest amount they can.
TEST_F(Checkout, ACartWorthMoreThanTwoBillionTomanAddsUpInFull) {
    openCart(cartReply({cartRecord("31", "b1", "1,950,100", "1000"), cartRecord("45", "b2", "640,000", "1000")}));
    EXPECT_EQ(text(item(0)->child(1)), "1950100000 تومان");
    EXPECT_EQ(subtotal(), "2590100000 تومان");
    EXPECT_EQ(f.prefs.getInt("sumbag"), 2147483647);
    press(row(1)->child(5));  // one piece more
    EXPECT_EQ(subtotal(), "2590740000 تومان");
    answer("/update_cart", R"({"status":"200","data":{"id":"45","count":"1001"}})");
    press(cart().sumobj->child(1));
    answer("/generate_factor", invoice(233166600, 0, 0, 2823906600));
    EXPECT_EQ(lines(), (std::vector<std::string>{"2590740000 تومان", "233166600 تومان", "ارسال رایگان", "0 تومان",
                                                 "2823906600 تومان"}));
    EXPECT_EQ(f.prefs.getInt("fs_totall_tax"), 233166600);
}

// The review's cart: 2 x 85,000 + 640,000 to Tehran, tax 9 %, postage 25,000 below a
// million. Every frame of the checkout shows the newest invoice of the shop, whatever
// the marks, the coupon or the order the replies come back in.
TEST_F(Checkout, EveryLineShowsTheNewestInvoiceAndTheLinesAlwaysAddUp) {
    f.settings.set("bankPageUrl", "https://shop.test/go_bank/");
    f.prefs.setString("state_name", "تهران");
    f.prefs.setString("address", "خیابان آزادی، پلاک ۱۲");
    openCart(cartReply({cartRecord("31", "b1", "85,000", "2"), cartRecord("45", "b2", "640,000", "1")}));
    ASSERT_EQ(subtotal(), "810000 تومان");
    press(cart().sumobj->child(1));
    const std::vector<std::string> plain{"810000 تومان", "72900 تومان", "25000 تومان", "0 تومان", "907900 تومان"};
    const std::vector<std::string> off10{"810000 تومان", "65610 تومان", "25000 تومان", "81000 تومان", "819610 تومان"};
    EXPECT_EQ(lines(), kWaiting);
    answer("/generate_factor", invoice(72900, 25000, 0, 907900));
    EXPECT_EQ(lines(), plain) << "first display";

    // Shipping off and on: the lines stay those of the invoice; on again asks anew.
    tick(addressMark());
    tick(postMark());
    answer("/generate_factor", invoice(72900, 25000, 0, 907900));
    tick(postMark());
    EXPECT_EQ(lines(), plain) << "shipping off";
    tick(postMark());
    EXPECT_EQ(lines(), plain) << "shipping on, its invoice on the way";
    answer("/generate_factor", invoice(72900, 25000, 0, 907900));
    EXPECT_EQ(lines(), plain);

    // A coupon: its discount shows only with the invoice that carries it.
    couponInput()->setText("OFF10");
    press(cart().takhfifbutton);
    answer("/add_off", R"({"status":"200","data":{"code":"OFF10","fs_off_value":81000}})");
    EXPECT_EQ(lines(), plain) << "the coupon's invoice is on its way";
    EXPECT_EQ(pendingTo("/generate_factor").field("off_code"), "OFF10");
    answer("/generate_factor", invoice(65610, 25000, 81000, 819610));
    EXPECT_EQ(lines(), off10) << "coupon applied";

    // Removed while an invoice with the coupon is still on its way: that reply is late and counts no more.
    tick(postMark());
    tick(postMark());
    const auto late = pendingTo("/generate_factor").id;
    press(cart().takhfifbutton);
    const auto fresh = pendingTo("/generate_factor").id;
    ASSERT_NE(late, fresh);
    f.transport.reply(fresh, 200, invoice(72900, 25000, 0, 907900));
    f.frames();
    f.transport.reply(late, 200, invoice(65610, 25000, 81000, 819610));
    f.frames();
    EXPECT_EQ(lines(), plain) << "coupon removed";

    // A rejected code changes no line.
    couponInput()->setText("NOPE");
    press(cart().takhfifbutton);
    answer("/add_off", R"({"status":"404","data":{}})");
    EXPECT_TRUE(cart().wrongcode->activeSelf());
    EXPECT_EQ(lines(), plain) << "rejected code";

    // Pay: the invoice of the bank page is the one on screen.
    tick(mellatMark());
    c->Pay();
    answer("/generate_factor", invoice(72900, 25000, 0, 907900));
    EXPECT_EQ(lines(), plain);
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://shop.test/go_bank/inv42/1"}));
}

// Invoice replies that come back out of order: the reply to the newer request is shown.
TEST_F(Checkout, AnOlderInvoiceReplyNeverReplacesANewerOne) {
    checkoutWith();
    answer("/generate_factor", invoice(45000, 30000, 0, 575000));
    tick(addressMark());
    tick(postMark());
    const auto older = pendingTo("/generate_factor").id;
    tick(postMark());
    tick(postMark());
    const auto newer = pendingTo("/generate_factor").id;
    f.transport.reply(newer, 200, invoice(45000, 0, 0, 545000));
    f.frames();
    f.transport.reply(older, 200, invoice(45000, 30000, 0, 575000));
    f.frames();
    EXPECT_EQ(lines(), (std::vector<std::string>{"500000 تومان", "45000 تومان", "ارسال رایگان", "0 تومان", "545000 تومان"}));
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
        // Clears the marks by hand so that those of one case cannot count for the next.
        for (auto [block, a, b] : {std::tuple{c->changeadressobj, 3, 4}, {cart().post, 2, 3}, {cart().payobj, 5, 6}}) {
            block->child(a)->setActive(false);
            block->child(b)->setActive(false);
        }
        c->Pay();
        EXPECT_EQ(errors(), k.errors);
    }
    // Ticking a block's own mark clears its error marks.
    c->Pay();
    // The last case left only the gateway missing, so Pay has just marked the payment block; this
    // tick has to clear both of its marks.
    tick(mellatMark());
    EXPECT_EQ(errors(), (std::vector<bool>(6, false)));
}

// A block's error tint lies over the whole block, but a finger still reaches the block's
// controls through it: the marks that clear the error, the address button, the coupon.
// Pay pressed at the foot of the checkout: the first marked block scrolls into view.
TEST_F(Checkout, PayBringsTheFirstMarkedBlockIntoView) {
    checkoutWith();
    auto* scroll = f.node("canvas/content/cart/body/content/checkout/scroll")->get<platform::ScrollView>();
    scroll->offset.y = 1500;
    c->Pay();
    EXPECT_EQ(scroll->offset.y, 0) << "the address block is the first";
    addressMark()->setActive(true);
    postMark()->setActive(true);
    scroll->offset.y = 1500;
    c->Pay();
    EXPECT_GT(scroll->offset.y, 0);
    EXPECT_LT(scroll->offset.y, 1500) << "up to the payment block";
}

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

// A shop that guards its bank page sends the page's key with the invoice; "/pay" still names the invoice alone.
TEST_F(Checkout, ThePagesKeyFromTheShopGoesIntoTheBankPagesAddress) {
    checkoutWith();
    for (Node* m : {addressMark(), postMark(), mellatMark(), zarinpalMark()}) m->setActive(true);
    c->Pay();
    answer("/generate_factor",
           R"({"status":"200","data":{"fs_id":"inv42","fs_token":"00112233445566778899aabbccddeeff","fs_totall_price":575000}})");
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://shop.test/go_bank/inv4200112233445566778899aabbccddeeff/1",
                                                  "https://shop.test/go_bank/inv4200112233445566778899aabbccddeeff/4"}));
    EXPECT_EQ(f.prefs.getString("factorid"), "inv42");
}

TEST_F(Checkout, ARefusedInvoiceOpensNothing) {
    checkoutWith();
    for (Node* m : {addressMark(), postMark(), mellatMark()}) m->setActive(true);
    c->Pay();
    // The HTTP status is still 200; the refusal is the 403 inside the body.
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
    answer("/generate_factor", invoice(45000, 30000, 0, 575000));
    couponInput()->setText("OFF10");
    press(cart().takhfifbutton);
    auto ask = pendingTo("/add_off");
    EXPECT_EQ(ask.field("off_code"), "OFF10");
    answer("/add_off", R"({"status":"200","data":{"code":"OFF10"}})");
    EXPECT_EQ(f.prefs.getString("takhfifcode"), "OFF10");
    EXPECT_EQ(couponLabel(), "حذف");
    EXPECT_FALSE(couponInput()->interactable);
    answer("/generate_factor", invoice(40500, 30000, 50000, 520500));
    EXPECT_EQ(lineText(2), "50000 تومان");

    const auto asked = f.transport.requestsTo("/add_off").size();
    press(cart().takhfifbutton);
    EXPECT_EQ(f.transport.requestsTo("/add_off").size(), asked) << "removed without a request";
    EXPECT_EQ(f.prefs.getString("takhfifcode"), "");
    EXPECT_EQ(couponLabel(), "ثبت");
    EXPECT_TRUE(couponInput()->interactable);
    EXPECT_EQ(couponInput()->text, "");
    EXPECT_EQ(lineText(2), "50000 تومان") << "until the invoice without the coupon is in";
    answer("/generate_factor", invoice(45000, 30000, 0, 575000));
    EXPECT_EQ(lineText(2), "0 تومان");

    couponInput()->setText("NOPE");
    press(cart().takhfifbutton);
    answer("/add_off", R"({"status":"404","data":{}})");
    EXPECT_TRUE(cart().wrongcode->activeSelf());
    EXPECT_EQ(lineText(3), "575000 تومان") << "the invoice's total, not the subtotal alone";
    EXPECT_EQ(couponInput()->text, "");
    EXPECT_TRUE(couponInput()->interactable);
    EXPECT_EQ(couponLabel(), "ثبت");
}

TEST_F(Checkout, BackAndReopeningClearTheChoicesAndTheCoupon) {
    checkoutWith();
    for (Node* m : {addressMark(), postMark(), mellatMark()}) m->setActive(true);
    f.prefs.setString("takhfifcode", "OFF10");
    cart().post->child(2)->setActive(true);
    // First way out: the back button of the checkout clears marks and code and returns to the
    // list.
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
    // Second way out: the panel slides away and is opened again. The checks come after reopening,
    // so they hold for what the customer then sees, whether closing or opening did the clearing.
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
