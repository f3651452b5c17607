// Cart arithmetic, coupons, invoices, the bank page and concurrent updates.
#include "server_fixture.h"

#include <atomic>
#include <regex>
#include <thread>

namespace shop::test {
namespace {

// Plays one registered customer against the running shop and checks cart sums, invoice figures,
// the payment page and parallel adds. SetUp keeps the new customer's id in user_, and the helpers
// send it with their calls; price reads the products table directly, so expected sums do not come
// from the replies under test. Shop calls answer in JSON whose status is text such as "404", while
// pages fetched through httplib carry integer statuses. Each test builds on the cart and invoice
// left by its earlier calls, so their order matters.
class Cart : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        user_ = registerCustomer("09121234567", "secret1");
    }
    Json add(const std::string& product, const std::string& user = "") {
        // An empty user stands for user_, because a default argument cannot name a non-static
        // member.
        return call("/add_cart", {{"user_id", user.empty() ? user_ : user}, {"product_id", product}, {"count", "1"}});
    }
    Json list(bool badge = false) {
        // With badge set the field name goes out as "offset " with a trailing space, otherwise
        // without it, so both spellings are exercised.
        return call("/get_cart", {{"user_id", user_}, {"limit", ""}, {badge ? "offset " : "offset", ""}});
    }
    // Invoices whatever the cart holds at that moment; only the coupon and the province vary
    // between callers.
    Json invoice(const std::string& coupon, const std::string& state = "تهران") {
        return call("/generate_factor", {{"user_id", user_}, {"name", "مینا"}, {"lname", "کاظمی"}, {"phone", "09121234567"},
                                         {"tell", "02188887777"}, {"address", "تهران، خیابان ولیعصر"}, {"state", state},
                                         {"city", "تهران"}, {"codeposti", "1234567890"}, {"off_code", coupon}});
    }
    long long price(const std::string& id) { return queryInt("SELECT price FROM products WHERE id = " + id); }
    std::string user_;
};

// Prices arrive as text with thousands separators: "1,250,000" loses its commas and becomes
// 1250000.
long long priceText(const Json& line) {
    std::string s = line["price"];
    std::erase(s, ',');
    return std::stoll(s);
}

TEST_F(Cart, LinesAddUpAndOnlyTheOwnerChangesThem) {
    EXPECT_EQ(list()["status"], "404");  // empty cart
    ASSERT_EQ(add("148")["status"], "200");
    Json again = add("148");
    // Adding the same product again raises the count of its line; the list below therefore has two
    // rows, not three.
    EXPECT_EQ(again["data"]["count"], "2");
    add("173");
    Json rows = list(true);
    ASSERT_EQ(rows["status"], "200");
    ASSERT_EQ(rows["data"].size(), 2u);
    long long subtotal = 0, pieces = 0;
    for (const auto& r : rows["data"]) {
        // Ids, prices and counts are all JSON strings, so the sums below convert them first;
        // pro_vazn alone is a number.
        for (const char* m : {"basket_id", "id", "name", "img", "price", "count", "is_big"}) EXPECT_TRUE(r[m].is_string()) << m;
        EXPECT_TRUE(r["pro_vazn"].is_number_integer());
        subtotal += priceText(r) * std::stoll(r["count"].get<std::string>());
        pieces += std::stoll(r["count"].get<std::string>());
    }
    EXPECT_EQ(subtotal, 2 * price("148") + price("173"));
    EXPECT_EQ(pieces, 3);

    // An update sets the count and does not add to it: the line held 2 and now holds 5, not 7.
    EXPECT_EQ(call("/update_cart", {{"user_id", user_}, {"product_id", "148"}, {"count", "5"}})["data"]["count"], "5");
    EXPECT_EQ(call("/update_cart", {{"user_id", user_}, {"product_id", "191"}, {"count", "2"}})["status"], "404");
    EXPECT_EQ(call("/update_cart", {{"user_id", user_}, {"product_id", "148"}, {"count", "1001"}})["status"], "422");
    EXPECT_EQ(call("/add_cart", {{"user_id", user_}, {"product_id", "99999"}, {"count", "1"}})["status"], "404");
    EXPECT_EQ(call("/add_cart", {{"user_id", "424242"}, {"product_id", "148"}, {"count", "1"}})["status"], "403");

    std::string other = registerCustomer("09127654321", "secret2");
    // The first row has to be the line of product 148: it is deleted by basket id below, and 173
    // is then removed through its count.
    std::string basket = list()["data"][0]["basket_id"];
    // Another customer naming a real basket id gets the same 404 as for a missing line, and the
    // list still has both rows afterwards.
    EXPECT_EQ(call("/delete_cart", {{"user_id", other}, {"basket_id", basket}})["status"], "404");
    EXPECT_EQ(list()["data"].size(), 2u);
    EXPECT_EQ(call("/delete_cart", {{"user_id", user_}, {"basket_id", basket}})["status"], "200");
    // A count of 0 removes the line; it was the last one, so the list answers as for an empty
    // cart.
    EXPECT_EQ(call("/update_cart", {{"user_id", user_}, {"product_id", "173"}, {"count", "0"}})["status"], "200");
    EXPECT_EQ(list()["status"], "404");
}

TEST_F(Cart, InvoicesApplyTaxPostageCouponsAndFreeShipping) {
    // The cheapest product: one piece stays under the fixed coupon's 200,000 minimum.
    const std::string cheap = std::to_string(queryInt("SELECT id FROM products ORDER BY price, id LIMIT 1"));
    const long long p = price(cheap);
    // Without this, a single piece would reach the coupon's minimum and the case expecting 403
    // would be wrong.
    ASSERT_LT(p, 200000);
    struct Case {
        int count;
        const char* coupon;
        const char* state;
        const char* status;
        long long postage;   // -1: free shipping expected
        long long discount;  // expected discount
    };
    // Division rounded up, giving the fewest pieces that reach the amount: at a price of 30,000,
    // 229,999 / 30,000 gives 7 pieces, worth 210,000, while 6 would be worth 180,000.
    const int pieces200k = static_cast<int>((200'000 + p - 1) / p);
    const int pieces1m = static_cast<int>((1'000'000 + p - 1) / p);  // enough pieces for free shipping
    // OFF10 takes a tenth and NOROOZ50 a flat 50,000. In the last case the subtotal is at least
    // 1,000,000, so a tenth reaches the cap whatever the price is.
    const Case cases[] = {
        {1, "", "تهران", "200", 25000, 0},
        {1, "", "سیستان و بلوچستان", "200", 65000, 0},
        {1, "", "ناکجاآباد", "200", 50000, 0},  // unknown province: the default postage
        {1, "OFF10", "تهران", "200", 25000, p / 10},
        {1, "NOROOZ50", "تهران", "403", 0, 0},  // below its 200,000 minimum
        {pieces200k, "NOROOZ50", "تهران", "200", 25000, 50000},
        {1, "NOPE", "تهران", "403", 0, 0},
        {pieces1m, "", "تهران", "200", -1, 0},
        {pieces1m, "OFF10", "تهران", "200", -1, std::min<long long>(pieces1m * p / 10, 100000)},  // capped at 100,000
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + c.coupon + " " + c.state);
        // Clears the line of the previous case, since the add below would otherwise raise its
        // count. The first case has no line yet, and a count of 0 must still answer 200.
        ASSERT_EQ(call("/update_cart", {{"user_id", user_}, {"product_id", cheap}, {"count", "0"}})["status"], "200");
        ASSERT_EQ(call("/add_cart", {{"user_id", user_}, {"product_id", cheap}, {"count", std::to_string(c.count)}})["status"], "200");
        Json f = invoice(c.coupon, c.state);
        ASSERT_EQ(f["status"], c.status);
        // A refused coupon yields no invoice figures to compare.
        if (std::string(c.status) != "200") continue;
        const Json& d = f["data"];
        long long subtotal = p * c.count;
        long long postage = c.postage < 0 ? 0 : c.postage;
        // Tax is 9% of the discounted goods, without postage, and the division drops fractions.
        // One piece at 30,000 with OFF10 in Tehran: 27,000 taxed at 2,430, plus 25,000 postage,
        // makes 54,430.
        long long tax = (subtotal - c.discount) * 9 / 100;
        EXPECT_EQ(d["fs_off_value"], c.discount);
        EXPECT_EQ(d["fs_pirce_post"], postage);
        EXPECT_EQ(d["fs_totall_tax"], tax);
        EXPECT_EQ(d["fs_totall_price"], subtotal - c.discount + tax + postage);
        EXPECT_TRUE(d["fs_id"].is_string());
        Json t = call("/get_tax_and_price", {{"user_id", user_}, {"name", ""}, {"lname", ""}, {"phone", ""}, {"tell", ""},
                                             {"address", ""}, {"state", c.state}, {"city", ""}, {"codeposti", ""}});
        EXPECT_EQ(t["data"]["post"], 1000000);
        // The free shipping limit is compared with the subtotal before the discount: goods of
        // 1,020,000 less 100,000 still ship free.
        EXPECT_EQ(c.postage < 0, subtotal >= t["data"]["post"].get<long long>());
    }
    EXPECT_EQ(call("/add_off", {{"off_code", "OFF10"}, {"user_id", user_}})["data"]["code"], "OFF10");
    // The code must match exactly; this one differs in case and by a trailing space.
    EXPECT_EQ(call("/add_off", {{"off_code", "off10 "}, {"user_id", user_}})["status"], "404");
}

TEST_F(Cart, BankPageShowsTheInvoiceAndConfirmingPaysIt) {
    add("148");
    add("173");
    Json f = invoice("");
    ASSERT_EQ(f["status"], "200");
    std::string fs = f["data"]["fs_id"];
    Json again = invoice("");
    EXPECT_EQ(again["data"]["fs_id"], fs);  // checkout asks again: the same open invoice
    // The page's address is the invoice id and the key of the newest reply.
    const std::string pageAt = fs + again["data"]["fs_token"].get<std::string>();
    // No authority was issued for an unpaid invoice: a made-up one is refused.
    EXPECT_EQ(call("/pay", {{"user_id", user_}, {"fs_id", fs}, {"Authority", "A00000000000000000000000000012345"}})["status"], "403");

    httplib::Client cli("127.0.0.1", server_->port());
    // The bare id and the id with the first reply's key are both refused, because the second
    // invoice call issued a newer key.
    for (const std::string& stale : {fs, fs + f["data"]["fs_token"].get<std::string>()})
        EXPECT_EQ(cli.Get(("/go_bank/" + stale + "/1").c_str())->status, 404) << stale;
    auto page = cli.Get(("/go_bank/" + pageAt + "/1").c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("dir=\"rtl\""), std::string::npos);
    EXPECT_NE(page->body.find("بانک ملت"), std::string::npos);
    EXPECT_NE(page->body.find(call("/product_info", {{"id", "148"}, {"user_id", ""}})["data"]["name"].get<std::string>()),
              std::string::npos);
    EXPECT_EQ(cli.Get(("/go_bank/" + pageAt + "/7").c_str())->status, 404);
    EXPECT_EQ(cli.Get("/go_bank/0000000000000000/1")->status, 404);

    // A stale total (the cart changed after the page was shown) does not pay.
    long long total = f["data"]["fs_totall_price"];
    std::smatch m;
    // The match holds iterators into page->body, so page must outlive it until the digest is
    // copied out. Both posts to step 4 send this digest, which leaves the total as their only
    // difference.
    ASSERT_TRUE(std::regex_search(page->body, m, std::regex("name=\"digest\" value=\"([0-9a-f]+)\"")));
    const std::string digest = "&digest=" + m[1].str();
    auto stale = cli.Post(("/go_bank/" + pageAt + "/4").c_str(), "total=" + std::to_string(total + 1) + digest,
                          "application/x-www-form-urlencoded");
    EXPECT_EQ(stale->status, 409);
    // The refused total left the invoice open, so the right one still pays it.
    auto paid = cli.Post(("/go_bank/" + pageAt + "/4").c_str(), "total=" + std::to_string(total) + digest, "application/x-www-form-urlencoded");
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->status, 200);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM invoices WHERE state = 'paid' AND customer_id = " + user_), 1);
    // The last page leads back into the app with the authority the gateway issued; "/pay"
    // takes that one, from the invoice's own customer, and no other.
    auto at = paid->body.find("kitshop://payment?paid?Authority=");
    ASSERT_NE(at, std::string::npos);
    auto begin = at + std::string("kitshop://payment?paid?Authority=").size();
    // The authority ends at the next '&', which begins the HTML-escaped "&amp;Status=OK" of the
    // link.
    std::string authority = paid->body.substr(begin, paid->body.find('&', begin) - begin);
    EXPECT_EQ(authority.size(), 33u);
    EXPECT_NE(paid->body.find("&amp;Status=OK\""), std::string::npos);
    EXPECT_EQ(call("/pay", {{"user_id", user_}, {"fs_id", fs}, {"Authority", authority + "0"}})["status"], "403");
    std::string other = registerCustomer("09127654321", "secret2");
    // For another customer the invoice does not exist, hence 404, whereas its owner with a wrong
    // authority gets 403.
    EXPECT_EQ(call("/pay", {{"user_id", other}, {"fs_id", fs}, {"Authority", authority}})["status"], "404");
    EXPECT_EQ(call("/pay", {{"user_id", user_}, {"fs_id", fs}, {"Authority", authority}})["status"], "200");
    // Mellat's page (no in-app payment) leads back to the main screen.
    auto mellat = cli.Post(("/go_bank/" + pageAt + "/1").c_str(), "total=" + std::to_string(total), "application/x-www-form-urlencoded");
    EXPECT_NE(mellat->body.find("href=\"kitshop://open?main\""), std::string::npos);
    EXPECT_EQ(list()["status"], "404");  // the paid pieces left the cart
    // The cart is empty now, and the paid invoice must not be handed out again as the open one.
    EXPECT_NE(invoice("")["status"], "200");
    add("148");
    EXPECT_NE(invoice("")["data"]["fs_id"], fs);  // a new cart, a new invoice
}

TEST_F(Cart, ConcurrentAddsFromManyClientsLoseNothing) {
    constexpr int kThreads = 16, kAddsEach = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // The thread takes t by value, since the loop changes it while earlier threads run; the other
    // locals are shared by reference.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            httplib::Client cli("127.0.0.1", server_->port());
            cli.set_keep_alive(true);
            cli.set_tcp_nodelay(true);
            for (int i = 0; i < kAddsEach; ++i) {
                // Half the clients add to one shared line, half to a line of their own product.
                std::string product = t % 2 ? "148" : std::to_string(121 + t);
                auto r = cli.Post("/api//add_cart", clientForm({{"user_id", user_}, {"product_id", product}, {"count", "1"}}),
                                  "application/x-www-form-urlencoded");
                // Threads only count failures in the atomic; the total is checked once they have
                // all finished.
                if (!r || Json::parse(r->body, nullptr, false).value("status", "") != "200") ++failures;
            }
        });
    // The threads refer to locals of this test, and the sums below are complete only after the
    // last add.
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    // The eight odd threads share product 148: 8 * 25 = 200 pieces. The eight even ones use 121,
    // 123 up to 135, which makes 9 lines and 400 pieces in all. The queries name no customer, so
    // the table must hold no other lines.
    EXPECT_EQ(queryInt("SELECT count FROM cart_lines WHERE product_id = 148"), kThreads / 2 * kAddsEach);
    EXPECT_EQ(queryInt("SELECT SUM(count) FROM cart_lines"), kThreads * kAddsEach);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM cart_lines"), 1 + kThreads / 2);
}

}  // namespace
}  // namespace shop::test
