// My orders and the payment's outcome with the app and the reference shop as processes on
// loopback. The app reaches the shop through a small proxy that delays every reply by a
// seeded 0-400 ms, as a phone's network does, and that can play a shop without the order
// list. Screenshots of the steps go to the folder SHOP_E2E_STEPS names, when set.
#include <gtest/gtest.h>

#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/jitter_proxy.h"
#include "tests/support/live_shop.h"

using namespace testing_support;
using nlohmann::json;

namespace {

constexpr const char* kPhone = "09125550011";
constexpr const char* kPassword = "orders-2024";
// Slash-separated paths of the app's objects, as its get, tap and scrollto commands take them. The
// numbers in such paths are child positions counted from 0.
const std::string kPage = "canvas/content/account/myorderobj";
const std::string kRows = kPage + "/list/rows";
const std::string kInvoice = kPage + "/invoice";
const std::string kReceipt = "canvas/receipt";
const std::string kBlocks = "canvas/content/cart/body/content/checkout/scroll/blocks";


// The parts are optional because each is built in SetUp from the one before it, and because
// TearDown must cope with a SetUp that stopped halfway.
struct Orders : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("shop-orders-e2e-" + std::to_string(::getpid()));
    std::optional<LiveShop> shop;
    std::optional<JitterProxy> proxy;
    std::optional<LiveApp> app;
    std::string userId;
    int shots = 0;

    void SetUp() override {
        // A folder left by an earlier run with the same process id would bring old orders along.
        std::filesystem::remove_all(dir);
        shop.emplace(dir / "shop");
        // A fatal failure in SetUp skips the test's body but still runs TearDown.
        ASSERT_TRUE(shop->start());
        // With an address, which the checkout offers to tick.
        ASSERT_EQ(shop->call("sendsms", {{"phone", kPhone}, {"type", "0"}}).value("status", ""), "200");
        // The registration carries the code from the SMS, so the sendsms call has to come first.
        auto account = shop->call("register", {{"phone", kPhone}, {"email", ""}, {"fname", "مریم"}, {"lname", "احمدی"},
                                               {"reg_id", "desktopclient"}, {"password", kPassword},
                                               {"address", "خیابان آزادی، پلاک ۱۲"}, {"postal", "1234567890"},
                                               {"state_ID", "8"}, {"citys_ID", ""}, {"token", shop->lastSmsCode(kPhone)}});
        ASSERT_EQ(account.value("status", ""), "200") << account.dump();
        userId = account["data"].value("user_ID", "");
        ASSERT_FALSE(userId.empty());
        const std::string root = shop->webRoot();
        // webRoot() ends in a slash; the proxy gets the root without it.
        proxy.emplace(root.substr(0, root.size() - 1), 20240320);
        ASSERT_TRUE(proxy->start());
        // The bank page address is set to the shop itself, so payment pages do not pass through
        // the proxy; the API calls do.
        app.emplace(*shop, dir / "data",
                    std::vector<std::string>{"--set", "bankPageUrl=" + shop->webRoot() + "go_bank/"});
        // Set before start(), so the app's requests go through the proxy from the first one on.
        app->server = proxy->root() + "api/";
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(app->waitForScene("main"));
        ASSERT_TRUE(app->waitFor("canvas", "shown", true));
    }
    void TearDown() override {
        // The app goes first, while the proxy and the shop can still answer it. The folder is
        // removed last, as the shop's database lies in it.
        if (app) app->quit();
        if (HasFailure() && app) app->printLogTail(8000);
        proxy.reset();
        if (shop) shop->stop();
        std::filesystem::remove_all(dir);
    }

    json get(const std::string& target) { return app->send("get " + target); }
    // A missing object reads as an empty text, and shown() reads it as hidden, so a false or empty
    // answer does not prove that the object exists.
    std::string text(const std::string& target) { return get(target).value("text", ""); }
    bool shown(const std::string& target) { return get(target).value("shown", false); }
    // A failed ASSERT leaves this helper and marks the test as failed, but the test itself carries
    // on with its next line.
    void ok(const std::string& command) {
        auto answer = app->send(command);
        ASSERT_TRUE(answer.value("ok", false)) << command << ": " << answer.dump();
    }
    void step(const std::string& name) {
        const char* keep = std::getenv("SHOP_E2E_STEPS");
        if (!keep) return;
        std::filesystem::create_directories(keep);
        // The counter keeps the pictures in the order taken: the first step of a test named
        // "receipt" becomes 1-receipt.png.
        app->send("screenshot " + (std::filesystem::path(keep) / (std::to_string(++shots) + "-" + name + ".png")).string());
    }
    json opened() { return app->send("opened").value("opened", json::array()); }
    // Passes with n children or more, so a test that needs an exact number checks it again
    // afterwards. Gives up after 300 waits of 0.1 s, about 30 seconds.
    bool waitForChildren(const std::string& target, int n) {
        for (int i = 0; i < 300; ++i) {
            if (get(target).value("children", 0) >= n) return true;
            app->send("wait 0.1");
        }
        return false;
    }
    void logIn() { ASSERT_TRUE(app->logIn(kPhone, kPassword)); }
    void openOrders() {
        ok("tap canvas/tabbar/tabs/account");
        ok("tap canvas/content/account/1/menu/orders");
        ASSERT_TRUE(app->waitFor(kPage, "shown", true));
    }
    // The shop's own record of an invoice.
    json shopInvoice(const std::string& fsId) {
        // Asks the shop directly and not through the app, so the expected figures come from a
        // source the app has no part in.
        return shop->call("get_factor", {{"user_id", userId}, {"password", kPassword}, {"fs_id", fsId}})["data"];
    }

    // One product into the cart through the shop, then the app's checkout with the in-app
    // gateway; the bank page address it opened.
    std::string checkOut(const std::string& product) {
        auto added = shop->call("add_cart", {{"user_id", userId}, {"product_id", product}, {"count", "1"}});
        // EXPECT and not ASSERT in here: a gtest ASSERT returns without a value, which a function
        // that returns a string cannot do.
        EXPECT_EQ(added.value("status", ""), "200") << added.dump();
        // The list of opened addresses keeps growing through a test, so a new page is recognised
        // by the count rising above this one.
        const std::size_t before = opened().size();
        app->send("tap canvas/tabbar/tabs/cart");
        EXPECT_TRUE(app->waitFor("canvas/content/cart/body/content/filled/list/rows", "children", 1));
        app->send("wait 0.5");
        app->send("tap canvas/content/cart/body/content/filled/sum/1");
        EXPECT_TRUE(app->waitFor(kBlocks + "/changeadressobj", "shown", true));
        // Tapped in this order, each scrolled into view first; the bank page is awaited after the
        // last one.
        for (const std::string& t : {kBlocks + "/changeadressobj/1/0/0", kBlocks + "/post/1/1", kBlocks + "/payobjparant/payobj/3/0/1",
                                     kBlocks + "/finallsumobj/4"}) {
            app->send("scrollto " + t);
            json answer = app->send("tap " + t);
            EXPECT_TRUE(answer.value("ok", false)) << t << ": " << answer.dump();
        }
        json pages;
        // The list is fetched again in the condition itself, up to 100 times with 0.1 s between,
        // about 10 seconds.
        for (int i = 0; i < 100 && (pages = opened()).size() <= before; ++i) app->send("wait 0.1");
        // Exactly one more: a checkout that opened the page twice fails here as well.
        EXPECT_EQ(pages.size(), before + 1) << pages.dump();
        return pages.empty() ? std::string() : pages.back().get<std::string>();
    }

    // Pays on the shop's bank page as the customer's browser would; the link back.
    std::string payOnBankPage(const std::string& address) {
        std::smatch m;
        const std::string root = shop->webRoot();
        EXPECT_EQ(address.rfind(root, 0), 0u) << address;
        // Cutting one character before the root's end keeps its slash, so the path begins with "/"
        // as the HTTP client wants it.
        const std::string path = address.substr(root.size() - 1);
        httplib::Client web(root.substr(0, root.size() - 1));
        auto page = web.Get(path);
        // This and the failures below return an empty string, which the callers check for before
        // they use the link.
        if (!page || page->status != 200) return {};
        if (!std::regex_search(page->body, m, std::regex("name=\"total\" value=\"([0-9]+)\""))) return {};
        // Copied out before the next search, which reuses m and would replace the match.
        const std::string total = m[1];
        if (!std::regex_search(page->body, m, std::regex("name=\"digest\" value=\"([0-9a-f]+)\""))) return {};
        // Sends back the total and the digest just as the page's form gave them, to the page's own
        // path.
        auto paid = web.Post(path, "total=" + total + "&digest=" + std::string(m[1]), "application/x-www-form-urlencoded");
        if (!paid || paid->status != 200) return {};
        if (!std::regex_search(paid->body, m, std::regex("href=\"(kitshop://payment[^\"]+)\""))) return {};
        // The link was read out of an HTML attribute, where "&" is written "&amp;"; the app needs
        // the plain form.
        return std::regex_replace(std::string(m[1]), std::regex("&amp;"), "&");
    }
};

// The whole address must fit and end in "/4"; otherwise the result is empty. What it returns is
// the invoice's id and the page's key together.
std::string invoiceOf(const std::string& bankAddress) {
    std::smatch m;
    return std::regex_match(bankAddress, m, std::regex(".*/go_bank/([0-9a-f]+)/4")) ? std::string(m[1]) : std::string();
}

// The invoice's id in a bank page's address, without the page's key (its last 32 digits).
std::string idOf(const std::string& bankAddress) {
    const std::string both = invoiceOf(bankAddress);
    // A match of 40 digits leaves the first 8 as the id; one of 32 or fewer has no room for an id
    // and gives an empty string.
    return both.size() > 32 ? both.substr(0, both.size() - 32) : std::string();
}

TEST_F(Orders, TwoCheckoutsOnePaidWithItsReceiptTheOtherPaidFromItsPage) {
    // Stops the test if the login fails; without the wrapper a fatal failure inside the helper
    // would not end it.
    ASSERT_NO_FATAL_FAILURE(logIn());

    const std::string firstPage = checkOut("148");
    const std::string first = invoiceOf(firstPage);
    ASSERT_FALSE(first.empty()) << firstPage;
    // Read before paying; the receipt and the list are later held against this number and total.
    const json firstOnShop = shopInvoice(idOf(firstPage));
    const std::string link = payOnBankPage(firstPage);
    ASSERT_FALSE(link.empty());

    // A forged success first: the shop refuses its authority, and no receipt shows.
    ok("link kitshop://payment?paid?Authority=A0000000000000000&Status=OK");
    // Something that must not appear cannot be waited for, so a fixed time is given, well above
    // the proxy's longest delay of 400 ms.
    ok("wait 1.5");
    EXPECT_FALSE(shown(kReceipt)) << "a forged link shows nothing";

    ok("link " + link);
    ASSERT_TRUE(app->waitFor(kReceipt, "shown", true)) << "the receipt after the gateway's own link";
    step("receipt");
    const std::string receipt = text(kReceipt + "/card/text");
    EXPECT_EQ(text(kReceipt + "/card/title"), "پرداخت موفق");
    // The invoice's number, then what was paid.
    EXPECT_EQ(digits(receipt),
              firstOnShop["fs_number"].get<std::string>() + std::to_string(firstOnShop["fs_totall_price"].get<long long>()))
        << receipt;
    EXPECT_TRUE(shown(kReceipt + "/card/buttons/open"));
    EXPECT_FALSE(shown(kReceipt + "/card/buttons/retry"));
    // Closed before the second checkout, which starts with taps on the page behind it.
    ok("tap " + kReceipt + "/card/buttons/close");

    const std::string secondPage = checkOut("173");
    const std::string second = invoiceOf(secondPage);
    ASSERT_FALSE(second.empty()) << secondPage;
    ASSERT_NE(second, first);
    const json secondOnShop = shopInvoice(idOf(secondPage));

    // Both in my orders, newest first, with their states and totals.
    ASSERT_NO_FATAL_FAILURE(openOrders());
    ASSERT_TRUE(waitForChildren(kRows, 2));
    ok("wait 1");
    step("orders");
    // The wait above accepts two or more; after a second's pause the number must be exactly two.
    EXPECT_EQ(get(kRows).value("children", 0), 2);
    struct Row {
        // References to the two records above, which outlive the table. The second order was made
        // later, so it comes first, still unpaid.
        const json& onShop;
        const char* state;
    } rows[] = {{secondOnShop, "در انتظار پرداخت"}, {firstOnShop, "پرداخت شده"}};
    for (int k = 0; k < 2; ++k) {
        const std::string row = kRows + "/" + std::to_string(k);
        EXPECT_EQ(text(row + "/state/label"), rows[k].state) << k;
        // The shown total may carry separators and words, so it is reduced to its digits before it
        // is compared.
        EXPECT_EQ(digits(text(row + "/total")), std::to_string(rows[k].onShop["fs_totall_price"].get<long long>())) << k;
        EXPECT_EQ(digits(text(row + "/number")), rows[k].onShop["fs_number"].get<std::string>()) << k;
        EXPECT_EQ(digits(text(row + "/pieces")), "1") << k;
        // The exact day is left open; eight digits fit a date with a four-digit year and two
        // digits each for month and day.
        EXPECT_EQ(digits(text(row + "/date")).size(), 8u) << text(row + "/date");
    }

    // The unpaid one pays from its page, through the same bank page the checkout opens.
    ok("tap " + kRows + "/0");
    ASSERT_TRUE(app->waitFor(kInvoice + "/scroll/body/pay", "shown", true));
    ok("wait 1");
    step("invoice-unpaid");
    EXPECT_EQ(digits(text(kInvoice + "/scroll/body/figures/total/value")),
              std::to_string(secondOnShop["fs_totall_price"].get<long long>()));
    EXPECT_EQ(get(kInvoice + "/scroll/body/lines").value("children", 0), 1);
    const std::size_t before = opened().size();
    ok("scrollto " + kInvoice + "/scroll/body/pay");
    ok("tap " + kInvoice + "/scroll/body/pay");
    json pages;
    for (int i = 0; i < 50 && (pages = opened()).size() <= before; ++i) ok("wait 0.1");
    ASSERT_EQ(pages.size(), before + 1);
    // The same invoice's page, under a fresh key that voided the checkout's.
    const std::string paidPage = pages.back();
    // The id is the same but the whole address is not, so the difference lies in the key.
    EXPECT_EQ(idOf(paidPage), idOf(secondPage));
    EXPECT_NE(paidPage, secondPage);

    // Pays with the newly opened address, as the key from the checkout no longer counts.
    const std::string secondLink = payOnBankPage(paidPage);
    ASSERT_FALSE(secondLink.empty());
    ok("link " + secondLink);
    ASSERT_TRUE(app->waitFor(kReceipt, "shown", true));
    ok("tap " + kReceipt + "/card/buttons/open");
    ASSERT_TRUE(app->waitFor(kInvoice + "/scroll/body", "shown", true));
    // Waits for the text, as the page may show before the new state has arrived.
    EXPECT_TRUE(app->waitFor(kInvoice + "/scroll/body/heading/state/label", "text", "پرداخت شده"));
    EXPECT_FALSE(shown(kInvoice + "/scroll/body/pay"));
    step("invoice-paid");
}

TEST_F(Orders, ACancelledPaymentSaysSoAndOffersToPayAgain) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    const std::string page = checkOut("157");
    const std::string fsId = invoiceOf(page);
    ASSERT_FALSE(fsId.empty());
    // Nothing was paid on the bank page here; a link with Status=NOK is enough to bring up the
    // cancelled receipt.
    ok("link kitshop://payment?paid?Authority=A0000000000000042&Status=NOK");
    ASSERT_TRUE(app->waitFor(kReceipt, "shown", true));
    step("cancelled");
    EXPECT_EQ(text(kReceipt + "/card/title"), "پرداخت لغو شد");
    EXPECT_TRUE(shown(kReceipt + "/card/buttons/retry"));
    const std::size_t before = opened().size();
    ok("tap " + kReceipt + "/card/buttons/retry");
    json pages;
    for (int i = 0; i < 50 && (pages = opened()).size() <= before; ++i) ok("wait 0.1");
    ASSERT_EQ(pages.size(), before + 1);
    // Compared by id alone, since the key part of the address changes each time the page is
    // opened.
    EXPECT_EQ(idOf(pages.back()), idOf(page)) << "the same invoice's page, under a fresh key";
}

TEST_F(Orders, AShopWithoutTheListSaysOrdersAreNotAvailable) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    // Set after the login and before the page opens, so of the app's calls the order list is the
    // one answered this way. The shop itself is not changed.
    proxy->answerInstead("/get_factors", R"({"status":"404","data":""})");
    ASSERT_NO_FATAL_FAILURE(openOrders());
    ASSERT_TRUE(app->waitFor(kPage + "/unavailable", "shown", true));
    step("unavailable");
    EXPECT_FALSE(shown(kPage + "/loading")) << "no spinner left up";
    EXPECT_FALSE(shown(kPage + "/empty"));
    // The default of -1 tells a list that is missing from one that is there and empty.
    EXPECT_EQ(get(kRows).value("children", -1), 0);
}

TEST_F(Orders, LoggedOutTheLoginQuestion) {
    // There is no login in this test; the orders entry is reached through the menu drawer, which
    // needs a moment to slide in.
    ok("tap canvas/topbar/menu");
    ok("wait 0.6");
    ok("scrollto canvas/navobj/panel/scroll/entries/orders");
    ok("tap canvas/navobj/panel/scroll/entries/orders");
    ASSERT_TRUE(app->waitFor("canvas/panels/loginquestion", "shown", true));
    ok("wait 0.6");  // the drawer slides away
    step("logged-out");
    EXPECT_FALSE(shown(kPage));
}

TEST_F(Orders, EmptyThenFiftyAtATimeAsTheListScrolls) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(openOrders());
    ASSERT_TRUE(app->waitFor(kPage + "/empty", "shown", true));
    step("empty");
    EXPECT_FALSE(shown(kPage + "/loading"));
    // Closed so that opening it again later loads the list afresh, with the invoices added below.
    ok("tap " + kPage + "/header/close");

    // 120 past invoices straight into the shop's database, numbered in the order made.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "shop" / "shop.sqlite").c_str(), &db), SQLITE_OK);
    // The shop is running on the same file, so a lock it holds is waited for up to 5 seconds
    // instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    // One transaction: the shop sees all 120 invoices or none.
    std::string sql = "BEGIN;";
    // Invoice k gets the total 1000 + k and a time k hours after a fixed start, so a row's total
    // tells which invoice it is and the highest k is the newest.
    for (int k = 1; k <= 120; ++k)
        sql += "INSERT INTO invoices (public_id, customer_id, state, subtotal, tax, postage, discount, total, created_at) VALUES ('past" +
               std::to_string(k) + "', " + userId + ", 'paid', 1000, 90, 0, 0, " + std::to_string(1000 + k) + ", " +
               std::to_string(1700000000 + k * 3600) + ");";
    sql += "COMMIT;";
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_close(db);

    ASSERT_NO_FATAL_FAILURE(openOrders());
    ASSERT_TRUE(waitForChildren(kRows, 50));
    ok("wait 1");
    EXPECT_EQ(get(kRows).value("children", 0), 50) << "one page until the list is scrolled";
    EXPECT_FALSE(shown(kPage + "/empty"));
    // Row r shows invoice 120 - r, so its total is 1120 - r; row 0 gives 1120.
    EXPECT_EQ(digits(text(kRows + "/0/total")), "1120") << "the newest first";
    // Bringing the last loaded row into view is what makes the app ask for the next fifty.
    ok("scrollto " + kRows + "/49");
    ASSERT_TRUE(waitForChildren(kRows, 100));
    ok("scrollto " + kRows + "/99");
    // The third page is short: 100 rows and the remaining 20.
    ASSERT_TRUE(waitForChildren(kRows, 120));
    ok("scrollto " + kRows + "/119");
    // Time for one more page to arrive, if the app were to ask for it after the end.
    ok("wait 1.5");
    EXPECT_EQ(get(kRows).value("children", 0), 120) << "the list ends with the shop's last invoice";
    EXPECT_EQ(digits(text(kRows + "/119/total")), "1001");
    // The first row of the second page: 1120 - 50 = 1070. A row repeated or skipped where the
    // pages meet would shift it.
    EXPECT_EQ(digits(text(kRows + "/50/total")), "1070");
    step("paged");
}

}  // namespace
