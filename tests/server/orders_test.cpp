// A customer's own invoices: the list, newest first and paged, and one invoice whole, both
// only for the customer who proves the password.
#include "server_fixture.h"

#include "seed/seed.h"

namespace shop::test {
namespace {

// Drives the invoice list and the single-invoice endpoints through the fixture's running server.
// SetUp registers one customer and keeps the id; add and checkout send that id to fill the cart
// and turn it into an invoice. The two reading helpers take the user and password as arguments, so
// that a test can also ask with a wrong password or as somebody else. Payment is written straight
// into the database with exec, and expected prices are read from there, so a test fills the cart,
// checks out, adjusts the row, then reads.
class Orders : public ServerFixture {
protected:
    void SetUp() override {
        // The base must come first: registering a customer needs the server that it starts.
        ServerFixture::SetUp();
        user_ = registerCustomer("09121234567", "secret1");
    }
    // Limit and offset are strings because they travel as form fields, which also lets a test send
    // a limit that is no number.
    Json invoices(const std::string& user, const std::string& password, const std::string& limit = "50",
                  const std::string& offset = "0") {
        return call("/get_factors", {{"user_id", user}, {"password", password}, {"limit", limit}, {"offset", offset}});
    }
    Json invoice(const std::string& user, const std::string& password, const std::string& fsId) {
        return call("/get_factor", {{"user_id", user}, {"password", password}, {"fs_id", fsId}});
    }
    Json checkout() {
        return call("/generate_factor", {{"user_id", user_}, {"name", "مینا"}, {"lname", "کاظمی"}, {"phone", "09121234567"},
                                         {"tell", "02188887777"}, {"address", "خیابان ولیعصر"}, {"state", "تهران"},
                                         {"city", "تهران"}, {"codeposti", "1234567890"}, {"off_code", ""}});
    }
    void add(const std::string& product, const std::string& count) {
        // An ASSERT needs a function returning void, and when it fails it leaves this helper only;
        // the calling test goes on with its next line.
        ASSERT_EQ(call("/add_cart", {{"user_id", user_}, {"product_id", product}, {"count", count}})["status"], "200");
    }
    std::string user_;
};

TEST_F(Orders, OwnInvoicesNewestFirstWithTheirFiguresAndLines) {
    EXPECT_EQ(invoices(user_, "secret1")["status"], "200") << "none yet is still a list";
    EXPECT_EQ(invoices(user_, "secret1")["data"], Json::array());

    // Two lines with 2 + 1 = 3 pieces; the list's piece count and the goods price further down
    // rest on these numbers.
    add("148", "2");
    add("173", "1");
    Json first = checkout();
    ASSERT_EQ(first["status"], "200");
    // Paid, as the bank page leaves it; the cart then starts again.
    exec("UPDATE invoices SET state = 'paid' WHERE public_id = '" + first["data"]["fs_id"].get<std::string>() + "'");
    exec("DELETE FROM cart_lines");
    add("157", "1");
    Json second = checkout();
    ASSERT_EQ(second["status"], "200");

    Json list = invoices(user_, "secret1");
    ASSERT_EQ(list["status"], "200");
    ASSERT_EQ(list["data"].size(), 2u);
    // The second invoice was made last, so it stands at index 0 and the first moves to index 1.
    EXPECT_EQ(list["data"][0]["fs_id"], second["data"]["fs_id"]);
    EXPECT_EQ(list["data"][0]["fs_state"], "open");
    EXPECT_EQ(list["data"][0]["pieces"], 1);
    EXPECT_EQ(list["data"][0]["fs_totall_price"], second["data"]["fs_totall_price"]);
    EXPECT_EQ(list["data"][1]["fs_id"], first["data"]["fs_id"]);
    EXPECT_EQ(list["data"][1]["fs_state"], "paid");
    // Pieces add up the counts, not the lines: 2 of one product and 1 of another give 3.
    EXPECT_EQ(list["data"][1]["pieces"], 3);
    EXPECT_EQ(list["data"][1]["fs_totall_price"], first["data"]["fs_totall_price"]);
    EXPECT_TRUE(list["data"][1]["fs_date"].is_number_integer());
    EXPECT_NE(list["data"][0]["fs_number"], list["data"][1]["fs_number"]);

    // Pages: one at a time, the older second.
    Json older = invoices(user_, "secret1", "1", "1");
    // Limit 1 with offset 1 skips the newest of the two. Offset 2 lies past the end and gives an
    // empty list, not an error, while a limit of "x" is answered with 422.
    ASSERT_EQ(older["data"].size(), 1u);
    EXPECT_EQ(older["data"][0]["fs_id"], first["data"]["fs_id"]);
    EXPECT_EQ(invoices(user_, "secret1", "1", "2")["data"], Json::array());
    EXPECT_EQ(invoices(user_, "secret1", "x")["status"], "422");

    Json whole = invoice(user_, "secret1", first["data"]["fs_id"]);
    ASSERT_EQ(whole["status"], "200");
    const Json& d = whole["data"];
    const long long p148 = queryInt("SELECT price FROM products WHERE id = 148");
    const long long p173 = queryInt("SELECT price FROM products WHERE id = 173");
    // This figure is the goods alone, two of 148 and one of 173; tax and postage have their own
    // fields.
    EXPECT_EQ(d["fs_price"], 2 * p148 + p173);
    EXPECT_EQ(d["fs_totall_tax"], first["data"]["fs_totall_tax"]);
    EXPECT_EQ(d["fs_pirce_post"], first["data"]["fs_pirce_post"]);
    EXPECT_EQ(d["fs_totall_price"], first["data"]["fs_totall_price"]);
    EXPECT_EQ(d["fs_state"], "paid");
    EXPECT_EQ(d["address"], "خیابان ولیعصر");
    EXPECT_EQ(d["codeposti"], "1234567890");
    ASSERT_EQ(d["lines"].size(), 2u);
    EXPECT_EQ(d["lines"][0]["id"], "148");
    EXPECT_EQ(d["lines"][0]["count"], 2);
    // The price of a line is for one piece, not multiplied by its count of 2.
    EXPECT_EQ(d["lines"][0]["price"], p148);
    EXPECT_NE(d["lines"][0]["img"].get<std::string>().find("/pictures/products/148/"), std::string::npos);
}

TEST_F(Orders, OnlyTheCustomerWithThePasswordSeesThem) {
    add("148", "1");
    Json mine = checkout();
    ASSERT_EQ(mine["status"], "200");
    const std::string fsId = mine["data"]["fs_id"];
    std::string other = registerCustomer("09127654321", "secret2");
    struct Case {
        std::string user, password, listStatus, invoiceStatus;
    } cases[] = {
        {user_, "secret1", "200", "200"},
        {user_, "wrong-one", "403", "403"},  // the id alone is not enough
        {user_, "", "403", "403"},
        {"424242", "secret1", "403", "403"},
        {other, "secret2", "200", "404"},    // another customer's invoice is not found
    };
    for (const auto& c : cases) {
        Json list = invoices(c.user, c.password);
        EXPECT_EQ(list["status"], c.listStatus) << c.user << " " << c.password;
        // A refused list still carries an array, so the data keeps its type whatever the status.
        EXPECT_TRUE(list["data"].is_array());
        if (c.user == other) EXPECT_EQ(list["data"], Json::array());
        Json one = invoice(c.user, c.password, fsId);
        EXPECT_EQ(one["status"], c.invoiceStatus) << c.user << " " << c.password;
        if (c.invoiceStatus != "200") EXPECT_EQ(one["data"], Json::object());
    }
}

TEST_F(Orders, TheDemoCustomerHasPastInvoices) {
    Json login = call("/login", {{"phone", seed::kDemoPhone}, {"password", seed::kDemoPassword}});
    ASSERT_EQ(login["status"], "200");
    Json list = invoices(login["data"]["user_ID"], seed::kDemoPassword);
    ASSERT_EQ(list["status"], "200");
    ASSERT_EQ(list["data"].size(), 3u);
    EXPECT_EQ(list["data"][0]["fs_state"], "paid");
    EXPECT_EQ(list["data"][1]["fs_state"], "cancelled");
    EXPECT_EQ(list["data"][2]["fs_state"], "paid");
    // Only the newest and the oldest are compared, which is enough to tell newest first from the
    // reverse.
    EXPECT_GT(list["data"][0]["fs_date"].get<long long>(), list["data"][2]["fs_date"].get<long long>());
}

}  // namespace
}  // namespace shop::test
