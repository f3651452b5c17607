// The bank page pays only the invoice exactly as it showed it, and shows it only to the
// newest key of its address: the open invoice follows the cart and the delivery details
// until it is paid, and anyone who knows the customer's id can ask for it again while the
// customer has the page open.
#include "server_fixture.h"

#include <map>
#include <regex>

namespace shop::test {
namespace {

constexpr const char* kChangedNotice = "فاکتور پس از باز شدن این صفحه تغییر کرده است و پرداختی انجام نشد.";
constexpr const char* kUnprovenNotice = "این تأیید نشان نمی‌دهد کدام فاکتور را دیده‌اید و پرداختی انجام نشد.";

class BankPage : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        user_ = registerCustomer("09121234567", "secret1");
        web_.emplace("127.0.0.1", server_->port());
    }
    // The details checkout sends, with `changes` over them.
    Json invoice(const std::map<std::string, std::string>& changes = {}) {
        std::map<std::string, std::string> f{{"name", "مینا"},         {"lname", "کاظمی"}, {"phone", "09121234567"},
                                             {"tell", "02188887777"}, {"address", "خیابان ولیعصر، پلاک ۵"},
                                             {"state", "تهران"},       {"city", "تهران"},  {"codeposti", "1234567890"},
                                             {"off_code", ""}};
        for (const auto& [k, v] : changes) f[k] = v;
        Fields fields{{"user_id", user_}};
        for (const char* k : {"name", "lname", "phone", "tell", "address", "state", "city", "codeposti", "off_code"})
            fields.emplace_back(k, f[k]);
        return call("/generate_factor", fields);
    }
    void setCart(const std::string& product) {
        exec("DELETE FROM cart_lines");
        ASSERT_EQ(call("/add_cart", {{"user_id", user_}, {"product_id", product}, {"count", "1"}})["status"], "200");
    }
    // The page's address segment of an invoice reply: the invoice id and the page's key.
    static std::string pageOf(const Json& reply) {
        return reply["data"]["fs_id"].get<std::string>() + reply["data"]["fs_token"].get<std::string>();
    }
    httplib::Result page(const std::string& at) { return web_->Get("/go_bank/" + at + "/1"); }
    httplib::Result confirm(const std::string& at, const std::string& body) {
        return web_->Post("/go_bank/" + at + "/1", body, "application/x-www-form-urlencoded");
    }
    // The customer's own: the seeded demo customer has paid invoices of its own.
    long long paidCount() const { return queryInt("SELECT COUNT(*) FROM invoices WHERE state = 'paid' AND customer_id = " + user_); }

    std::string user_;
    std::optional<httplib::Client> web_;
};

// The page's confirm form as a browser posts it.
std::string formOf(const std::string& html) {
    std::smatch total, digest;
    EXPECT_TRUE(std::regex_search(html, total, std::regex("name=\"total\" value=\"([0-9]+)\"")));
    EXPECT_TRUE(std::regex_search(html, digest, std::regex("name=\"digest\" value=\"([0-9a-f]{32})\"")));
    return "total=" + total[1].str() + "&digest=" + digest[1].str();
}

bool has(const std::string& html, const std::string& text) { return html.find(text) != std::string::npos; }

TEST_F(BankPage, ALaterInvoiceVoidsTheShownPageAndAStaleFormIsRefusedWithTheCurrentInvoice) {
    // Two products of one price: swapping one for the other keeps every figure.
    exec("UPDATE products SET price = (SELECT price FROM products WHERE id = 148) WHERE id = 173");
    const std::string otherName = call("/product_info", {{"id", "173"}, {"user_id", ""}})["data"]["name"];
    struct Case {
        const char* field;  // "" for the cart line swap
        const char* value;  // what the page shows after the change ("" when the row goes)
    };
    const Case cases[] = {
        {"name", "سارا"},
        {"lname", "Attacker"},
        {"phone", "09120000000"},
        {"tell", ""},
        {"address", "Attacker street 1"},
        {"city", "ورامین"},
        {"state", "اصفهان"},
        {"codeposti", "0000000000"},
        {"off_code", "OFF10"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        setCart("148");
        Json before = invoice();
        ASSERT_EQ(before["status"], "200");
        const std::string fs = before["data"]["fs_id"];
        auto shown = page(pageOf(before));
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->status, 200);
        EXPECT_TRUE(has(shown->body, "09121234567"));
        EXPECT_TRUE(has(shown->body, "1234567890"));
        Json after;
        if (*c.field) {
            after = invoice({{c.field, c.value}});
        } else {
            setCart("173");
            after = invoice();
            ASSERT_EQ(after["data"]["fs_totall_price"], before["data"]["fs_totall_price"]);
        }
        ASSERT_EQ(after["data"]["fs_id"], fs);

        // The page shown first is void: confirming it pays nothing and shows neither invoice.
        auto voided = confirm(pageOf(before), formOf(shown->body));
        ASSERT_TRUE(voided);
        EXPECT_EQ(voided->status, 404);
        EXPECT_FALSE(has(voided->body, "09121234567"));
        if (*c.value) {
            EXPECT_FALSE(has(voided->body, c.value));
        }
        EXPECT_EQ(paidCount(), 0);

        // Under the new key, the form of the page shown before the change is refused
        // and the current invoice is shown with its own form.
        auto refused = confirm(pageOf(after), formOf(shown->body));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 409);
        EXPECT_TRUE(has(refused->body, kChangedNotice));
        EXPECT_TRUE(has(refused->body, *c.field ? c.value : otherName.c_str()));
        EXPECT_EQ(paidCount(), 0);
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM cart_lines"), 1);
        EXPECT_NE(formOf(refused->body), formOf(shown->body));
    }

    // Confirming the refused page, which showed the change, pays the invoice as it now is.
    setCart("148");
    auto shown = page(pageOf(invoice()));
    const std::string at = pageOf(invoice({{"name", "سارا"}}));
    auto refused = confirm(at, formOf(shown->body));
    ASSERT_EQ(refused->status, 409);
    auto paid = confirm(at, formOf(refused->body));
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->status, 200);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM invoices WHERE state = 'paid' AND fname = 'سارا'"), 1);
}

TEST_F(BankPage, AnUnchangedInvoiceIsPaidButNotWithoutTheDigest) {
    setCart("148");
    auto shown = page(pageOf(invoice()));
    ASSERT_TRUE(shown);
    // Checkout asks for the invoice again with the same details: a new key, and nothing the page showed changed.
    const std::string fs = pageOf(invoice());
    const std::string form = formOf(shown->body);
    const std::string totalOnly = form.substr(0, form.find('&'));

    // Without the digest, or without the total, a form cannot tell what was shown.
    for (const std::string& body : {totalOnly, totalOnly + "&digest=", form.substr(form.find('&') + 1), std::string()}) {
        SCOPED_TRACE(body);
        auto refused = confirm(fs, body);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 409);
        EXPECT_TRUE(has(refused->body, kUnprovenNotice));
        EXPECT_EQ(paidCount(), 0);
    }
    auto forged = confirm(fs, totalOnly + "&digest=" + std::string(32, '0'));
    EXPECT_EQ(forged->status, 409);
    EXPECT_TRUE(has(forged->body, kChangedNotice));
    EXPECT_EQ(paidCount(), 0);

    auto paid = confirm(fs, form);
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->status, 200);
    EXPECT_TRUE(has(paid->body, "پرداخت با موفقیت انجام شد"));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM invoices WHERE state = 'paid' AND fname = 'مینا' AND phone = '09121234567'"), 1);
    EXPECT_EQ(call("/get_cart", {{"user_id", user_}, {"limit", ""}, {"offset", ""}})["status"], "404");
}

// Amounts are 64-bit on the shop's side too: an invoice of a hundred billion Toman shows
// its tax in full and its page takes the confirmation.
TEST_F(BankPage, AnInvoiceOfElevenDigitsIsShownAndPaidInFull) {
    exec("UPDATE products SET price = 99999999 WHERE id = 148");
    exec("DELETE FROM cart_lines");
    ASSERT_EQ(call("/add_cart", {{"user_id", user_}, {"product_id", "148"}, {"count", "1000"}})["status"], "200");
    Json inv = invoice();
    ASSERT_EQ(inv["status"], "200");
    EXPECT_EQ(inv["data"]["fs_totall_tax"], 8999999910LL);
    EXPECT_EQ(inv["data"]["fs_totall_price"], 108999998910LL);
    const std::string fs = pageOf(inv);
    auto shown = page(fs);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(has(shown->body, "name=\"total\" value=\"108999998910\""));
    auto paid = confirm(fs, formOf(shown->body));
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->status, 200);
    EXPECT_EQ(paidCount(), 1);
}

}  // namespace
}  // namespace shop::test
