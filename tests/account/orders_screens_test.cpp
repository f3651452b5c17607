// My orders, the payment's outcome, support and about us in "main" with the real scene
// files, a scripted shop and a recording browser.
#include "tests/account/account_fixture.h"

#include "account/aboutpage.h"
#include "account/myorders.h"
#include "account/supportpage.h"
#include "platform/links/browser.h"
#include "platform/payment/payment_client.h"

using namespace account_test;
using nlohmann::json;

namespace {

// Ends in a slash so that child paths can be appended directly; a test that needs the panel itself
// has to strip the last character.
const std::string O = A + "myorderobj/";
const std::string kNotice = "canvas/panels/notconnection";

// Shared setup for the orders, payment, support and about tests. The tests play the shop
// themselves: a request stays pending until the test answers it, and frames are run in between so
// the screens can react.
struct Orders : MainScene {
    bool ordersLoading() { return active(O + "loading"); }
    // Seeds a logged-in customer and the two base URLs. The tests compare against these exact
    // values: the id and password return as request fields, and the URLs become prefixes of the
    // bank page and the about page.
    void beforeOpen() override {
        f.prefs.setString("login", "true");
        f.prefs.setString("userid", "42");
        f.prefs.setString("password", "secret1");
        f.settings.set("bankPageUrl", "https://shop.test/go_bank/");
        f.settings.set("webHost", "https://shop.test/");
    }
    // Leaves the /get_factors request unanswered, so the caller sees the loading state until it
    // answers. The account content is switched on first because the menu entry that gets tapped
    // lies inside it.
    void openOrders() {
        setActive("canvas/content/account", true);
        tap(A + "accountmenu/menu/orders");
        f.frames();
    }
    // Returns the list by value, so call it again after a tap rather than keeping an earlier
    // result.
    std::vector<std::string> opened() { return platform::browserOf(*f.app).opened(); }
};

// One row of the invoice list. The braced pairs become a JSON object because every inner list
// starts with a string. The fixed fs_date is midnight in Tehran on 2024-03-20, which the list
// shows as 1403/01/01.
json summary(const std::string& id, const std::string& number, const std::string& state, long long total) {
    return {{"fs_id", id}, {"fs_number", number}, {"fs_state", state}, {"fs_date", 1710880200}, {"fs_totall_price", total}, {"pieces", 2}};
}

// A full invoice, built on the list row with the number fixed at 7. The figures agree when total
// is 1090: two pieces at 500 make 1000, plus 90 tax, with no postage and no discount.
json detail(const std::string& id, const std::string& state, long long total) {
    json d = summary(id, "7", state, total);
    // The key "state" added here is the province of the address; the invoice's own state stays in
    // fs_state, so the two must not be mixed up.
    d.update({{"fs_price", 1000}, {"fs_totall_tax", 90}, {"fs_pirce_post", 0}, {"fs_off_value", 0}, {"name", "سارا"},
              {"lname", "احمدی"}, {"phone", "09121234567"}, {"address", "خیابان آزادی"}, {"state", "تهران"}, {"city", "تهران"},
              {"codeposti", "1234567890"},
              {"lines", json::array({{{"id", "148"}, {"name", "ماکت"}, {"img", ""}, {"price", 500}, {"count", 2}}})}});
    return d;
}

TEST_F(Orders, TheListAsksWithThePasswordAndShowsEachInvoice) {
    openOrders();
    // Checked with ASSERT because the next line calls back() on the requests, which needs at least
    // one to exist.
    ASSERT_EQ(countTo("/get_factors"), 1);
    const auto request = f.transport.requestsTo("/get_factors").back();
    EXPECT_EQ(request.field("user_id"), "42");
    EXPECT_EQ(request.field("password"), "secret1");
    EXPECT_EQ(request.field("limit"), "50");
    EXPECT_EQ(request.field("offset"), "0");
    EXPECT_TRUE(ordersLoading());
    // The two invoices differ in state, so the labels are checked per row, and the large total
    // shows the digit grouping: 1245000 becomes 1,245,000 in Persian digits.
    answer("/get_factors", reply("200", json::array({summary("ab12", "12", "open", 1245000), summary("cd34", "9", "cancelled", 5)})));
    f.frames();
    EXPECT_FALSE(ordersLoading());
    ASSERT_EQ(node(O + "list/rows")->childCount(), 2u);
    EXPECT_EQ(text(O + "list/rows/0/number"), "فاکتور شماره‌ی ۱۲");
    EXPECT_EQ(text(O + "list/rows/0/date"), "۱۴۰۳/۰۱/۰۱");
    EXPECT_EQ(text(O + "list/rows/0/total"), "۱٬۲۴۵٬۰۰۰ تومان");
    EXPECT_EQ(text(O + "list/rows/0/state/label"), "در انتظار پرداخت");
    EXPECT_EQ(text(O + "list/rows/1/state/label"), "لغو شده");
    EXPECT_FALSE(active(O + "empty"));
    EXPECT_FALSE(active(O + "unavailable"));
}

TEST_F(Orders, AnyOtherAnswerSaysTheListIsNotAvailable) {
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"unknown request", R"({"status":"404","data":""})"},
        {"refused", reply("403", json::array())},
        {"not JSON", "<html>oops</html>"},
        {"empty body", ""},
        {"a list of junk", R"({"status":"200","data":[1,"x",null]})"},
    };
    // The cases share one scene, so each pass must close the panel at its end for the next
    // openOrders to start again from the menu.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openOrders();
        answer("/get_factors", c.body);
        f.frames();
        EXPECT_FALSE(ordersLoading());
        // Status 200 with an array is a valid answer even if no element is an invoice object. Its
        // three elements are skipped, which leaves an empty list and not an unavailable one.
        const bool junkList = std::string(c.name) == "a list of junk";
        EXPECT_EQ(active(O + "unavailable"), !junkList);
        EXPECT_EQ(active(O + "empty"), junkList);  // a list with no invoice in it
        EXPECT_EQ(node(O + "list/rows")->childCount(), 0u);
        tap(O + "header/close");
    }
}

TEST_F(Orders, OfflineTheNoConnectionNoticeAndNoSpinner) {
    openOrders();
    answerOffline("/get_factors", reply("200", json::array()));
    EXPECT_FALSE(ordersLoading());
    EXPECT_TRUE(active(kNotice));
}

// Paying takes two /get_factor requests: the first fills the invoice screen, the second carries
// page_key and brings the token the bank page needs. The address is bankPageUrl, then fs_id and
// fs_token joined without a separator, then "/4".
TEST_F(Orders, AnUnpaidInvoicePaysThroughTheCheckoutsBankPage) {
    openOrders();
    answer("/get_factors", reply("200", json::array({summary("ab12", "7", "open", 1090)})));
    f.frames();
    tap(O + "list/rows/0");
    f.frames();
    ASSERT_EQ(f.transport.requestsTo("/get_factor").back().field("fs_id"), "ab12");
    answer("/get_factor", reply("200", detail("ab12", "open", 1090)));
    f.frames();
    EXPECT_TRUE(shown(O + "invoice/scroll/body/pay"));
    EXPECT_EQ(text(O + "invoice/scroll/body/figures/total/value"), "۱٬۰۹۰ تومان");
    // The line's sum is price times count, 500 x 2 = 1000; tax enters only in the total of 1090
    // above.
    EXPECT_EQ(text(O + "invoice/scroll/body/lines/0/sum"), "۱٬۰۰۰ تومان");
    tap(O + "invoice/scroll/body/pay");
    f.frames();
    // The page's key is asked for with the press, and the page opens with it.
    EXPECT_TRUE(opened().empty()) << "no page before the shop gave its key";
    // The pressed button must have sent a new request; the earlier one for the same invoice had no
    // reason to carry page_key.
    const auto keyed = f.transport.requestsTo("/get_factor").back();
    EXPECT_EQ(keyed.field("page_key"), "1");
    json withKey = detail("ab12", "open", 1090);
    withKey["fs_token"] = "00112233445566778899aabbccddeeff";
    answer("/get_factor", reply("200", withKey));
    f.frames();
    ASSERT_FALSE(opened().empty());
    EXPECT_EQ(opened().back(), "https://shop.test/go_bank/ab1200112233445566778899aabbccddeeff/4");
    EXPECT_EQ(f.prefs.getString("factorid"), "ab12") << "the link back reports on this invoice";
}

TEST_F(Orders, APaidOrUnreadableInvoiceHasNoPayButton) {
    // The list calls the invoice open in all three passes, so the missing button must come from
    // the detail reply: paid, refused, or JSON that breaks off after its first brace.
    for (const std::string& body : {reply("200", detail("ab12", "paid", 1090)), reply("404"), std::string("{")}) {
        openOrders();
        answer("/get_factors", reply("200", json::array({summary("ab12", "7", "open", 1090)})));
        f.frames();
        tap(O + "list/rows/0");
        f.frames();
        answer("/get_factor", body);
        f.frames();
        EXPECT_FALSE(shown(O + "invoice/scroll/body/pay")) << body;
        EXPECT_FALSE(ordersLoading()) << body;
        tap(O + "invoice/scroll/body/pay");  // a tap that cannot land pays nothing
        EXPECT_TRUE(opened().empty());
        // Leaves the invoice screen so that the next pass can open the list and tap the row again.
        tap(O + "invoice/header/back");
    }
}

// The page size equals the limit of 50 in the request. A full page means there may be more, so
// nearing the end asks for offset 50; the single invoice that follows is fewer than 50 and ends
// the paging at 51 rows.
TEST_F(Orders, PagesOfFiftyAsTheListNearsItsEnd) {
    openOrders();
    json page = json::array();
    // The ids run from p0 to p49 without repeats, and the numbers fall from 200 to 151, so no row
    // can be taken for another.
    for (int k = 0; k < 50; ++k) page.push_back(summary("p" + std::to_string(k), std::to_string(200 - k), "paid", 1000 + k));
    answer("/get_factors", reply("200", page));
    f.frames(3);
    EXPECT_EQ(countTo("/get_factors"), 1) << "the next page waits for the list to be scrolled";
    auto* sv = node(O + "list")->get<platform::ScrollView>();
    sv->offset.y = 50 * 324;  // past the end; the layout clamps it
    // The offset was written straight into the component, so the node has to be told separately
    // that it scrolled.
    node(O + "list")->markScrolled();
    f.frames(3);
    ASSERT_EQ(countTo("/get_factors"), 2);
    EXPECT_EQ(f.transport.requestsTo("/get_factors").back().field("offset"), "50");
    answer("/get_factors", reply("200", json::array({summary("last", "1", "paid", 1)})));
    f.frames(3);
    EXPECT_EQ(node(O + "list/rows")->childCount(), 51u);
    // Further down than the first scroll, so the list is at its end again and only the short
    // second page can explain why no third request goes out.
    sv->offset.y = 60 * 324;
    node(O + "list")->markScrolled();
    f.frames(3);
    EXPECT_EQ(countTo("/get_factors"), 2) << "a short page is the last";
}

TEST_F(Orders, LoggedOutTheLoginQuestionInstead) {
    // Overrides the "true" set before the scene opened. The flag is a string, and open() is called
    // on the controller directly, without going through the menu.
    f.prefs.setString("login", "false");
    controller<shop::myorders>().open();
    f.frames();
    EXPECT_TRUE(active("canvas/panels/loginquestion"));
    // Drops the trailing slash of O to get the path of the panel itself.
    EXPECT_FALSE(active(O.substr(0, O.size() - 1)));
    EXPECT_EQ(countTo("/get_factors"), 0);
}

// The cancel event carries no invoice id, so the id comes from the factorid preference that paying
// stored. The shop is then asked for the invoice's state, and a receipt appears only if it is
// still open.
TEST_F(Orders, TheGatewayComingBackUnpaidOffersToPayAgainUnlessTheShopHasItPaid) {
    f.prefs.setString("factorid", "ab12");
    struct Case {
        std::string state;
        bool receipt;
    } cases[] = {{"open", true}, {"paid", false}};
    for (const auto& c : cases) {
        // Clears the receipt left by the "open" pass; otherwise it would still be up when the
        // "paid" pass expects none.
        setActive("canvas/receipt", false);
        platform::paymentOf(*f.app).events().purchaseCanceled.fire();
        f.frames();
        ASSERT_EQ(f.transport.requestsTo("/get_factor").back().field("fs_id"), "ab12");
        answer("/get_factor", reply("200", detail("ab12", c.state, 1090)));
        f.frames();
        EXPECT_EQ(active("canvas/receipt"), c.receipt) << c.state;
        if (!c.receipt) continue;
        EXPECT_EQ(text("canvas/receipt/card/title"), "پرداخت لغو شد");
        EXPECT_TRUE(shown("canvas/receipt/card/buttons/retry"));
        tap("canvas/receipt/card/buttons/retry");
        f.frames();
        EXPECT_EQ(f.transport.requestsTo("/get_factor").back().field("page_key"), "1");
        // This reply has no fs_token, so nothing is put between the id and "/4" in the address
        // expected below.
        answer("/get_factor", reply("200", detail("ab12", "open", 1090)));
        f.frames();
        ASSERT_FALSE(opened().empty());
        EXPECT_EQ(opened().back(), "https://shop.test/go_bank/ab12/4");
    }
}

// A success event alone proves nothing: the receipt waits for the shop's reply to /pay. The
// refused first attempt shows no receipt, and a second event with another authority is sent to the
// shop afresh.
TEST_F(Orders, AReceiptOnceTheShopTakesThePayment) {
    f.prefs.setString("factorid", "ab12");
    platform::paymentOf(*f.app).events().purchaseSucceeded.fire("ab12", "A123");
    f.frames();
    ASSERT_EQ(countTo("/pay"), 1);
    answer("/pay", reply("403"));  // a forged authority
    f.frames();
    EXPECT_FALSE(active("canvas/receipt"));
    platform::paymentOf(*f.app).events().purchaseSucceeded.fire("ab12", "A456");
    f.frames();
    // The receipt's number and amount match this reply, and its open button then requests the
    // invoice ab12 again.
    answer("/pay", reply("200", {{"fs_id", "ab12"}, {"fs_number", "7"}, {"fs_totall_price", 1090}}));
    f.frames();
    ASSERT_TRUE(active("canvas/receipt"));
    EXPECT_EQ(text("canvas/receipt/card/title"), "پرداخت موفق");
    EXPECT_EQ(text("canvas/receipt/card/text"), "فاکتور شماره‌ی ۷ پرداخت شد.\nمبلغ پرداخت‌شده: ۱٬۰۹۰ تومان");
    EXPECT_FALSE(active("canvas/receipt/card/buttons/retry"));
    tap("canvas/receipt/card/buttons/open");
    f.frames();
    EXPECT_TRUE(shown(O + "invoice"));
    EXPECT_EQ(f.transport.requestsTo("/get_factor").back().field("fs_id"), "ab12");
}

// --- support and about us ---

TEST_F(Orders, SupportDialsOnlyWhereSomethingDials) {
    // The order matters: the pass without a dialler leaves the note showing, so the second pass
    // also proves that a working dialler clears it.
    for (bool dialler : {false, true}) {
        SCOPED_TRACE(dialler ? "a dialler" : "no dialler");
        // A new recorder for each pass starts with an empty list of opened addresses, which is why
        // exactly one is expected below.
        platform::installBrowser(*f.app, std::make_unique<platform::RecordingBrowser>(dialler));
        setActive("canvas/content/account", true);
        tap(A + "accountmenu/menu/support");
        EXPECT_EQ(text(A + "backupac/scroll/body/phone/number"), "۰۲۱۶۶۵۵۴۴۳۳");
        tap(A + "backupac/scroll/body/phone");
        EXPECT_EQ(active(A + "backupac/dialnote"), !dialler);
        if (dialler) {
            ASSERT_EQ(opened().size(), 1u);
            // The screen shows the number in Persian digits, but the tel: address must carry it in
            // Latin ones.
            EXPECT_EQ(opened()[0], "tel:02166554433");
        } else {
            EXPECT_TRUE(opened().empty());
            EXPECT_EQ(text(A + "backupac/dialnote/number"), "۰۲۱۶۶۵۵۴۴۳۳");
        }
    }
}

TEST_F(Orders, SupportOpensTheMenusChannelsAndNothingElse) {
    setActive("canvas/content/account", true);
    tap(A + "accountmenu/menu/support");
    tap(A + "backupac/scroll/body/telegram");
    controller<shop::supportpage>().channel("serverUrl");
    // bankPageUrl holds a valid address from the setup, so it is turned down for not being a
    // support channel and not for lacking a value. The count stays at the one link opened by the
    // tap.
    controller<shop::supportpage>().channel("bankPageUrl");
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0], f.settings.get("linkTelegram"));
}

// The page is fetched with a plain GET from webHost plus "about_us", with a waiting text until it
// arrives. Title and script are dropped, the heading and paragraph become two lines, and &amp;
// turns into &.
TEST_F(Orders, AboutUsShowsTheShopsPageAsPlainText) {
    setActive("canvas/content/account", true);
    tap(A + "accountmenu/menu/about");
    f.frames();
    auto gets = f.transport.requestsTo("/about_us");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].url, "https://shop.test/about_us");
    EXPECT_FALSE(gets[0].isPost());
    EXPECT_EQ(text(A + "aboutusac/scroll/body/card/text"), "لطفا صبر کنید…");
    f.transport.reply(gets[0].id, 200,
                      "<html><head><title>x</title><script>alert(1)</script></head><body><h1>درباره‌ی ما</h1>"
                      "<p>کیت &amp; ماکت</p></body></html>");
    f.frames();
    EXPECT_EQ(text(A + "aboutusac/scroll/body/card/text"), "درباره‌ی ما\nکیت & ماکت");
}

// Two failures with different texts: with no network, nothing is requested and the notice appears;
// with a 404, the card says the text is unavailable and the body of the error page is not shown.
TEST_F(Orders, AboutUsOfflineAndWithoutThePage) {
    f.network.setReachable(false);
    setActive("canvas/content/account", true);
    tap(A + "accountmenu/menu/about");
    f.frames();
    EXPECT_TRUE(active(kNotice));
    EXPECT_EQ(countTo("/about_us"), 0);
    EXPECT_EQ(text(A + "aboutusac/scroll/body/card/text"), "اتصال به اینترنت برقرار نیست.");

    // The notice is dismissed by hand so that the last check can tell whether the 404 raised it
    // again. Closing and reopening the page is what triggers a new request.
    setActive(kNotice, false);
    f.network.setReachable(true);
    tap(A + "aboutusac/header/close");
    tap(A + "accountmenu/menu/about");
    f.frames();
    f.transport.reply(f.transport.requestsTo("/about_us").back().id, 404, "<p>not here</p>");
    f.frames();
    EXPECT_EQ(text(A + "aboutusac/scroll/body/card/text"), "متن درباره‌ی ما در دسترس نیست. لطفا بعدا دوباره سر بزنید.");
    EXPECT_FALSE(active(kNotice));
}

}  // namespace
