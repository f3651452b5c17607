// What a caller learns who knows nothing but a customer's id: the protocol lets it act
// on that customer's cart and invoice, but it must never see the customer's name or
// delivery details, and it may not try id after id.
#include "server_fixture.h"

namespace shop::test {
namespace {

constexpr const char* kStranger = "127.0.0.2";

class IdOnlyCallers : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        user_ = registerCustomer("09121234567", "secret1", "مینا");
        exec("UPDATE customers SET lname = 'کاظمی' WHERE id = " + user_);
        ASSERT_EQ(call("/add_cart", {{"user_id", user_}, {"product_id", "148"}, {"count", "1"}})["status"], "200");
    }
    // The customer's own checkout, with the delivery details the app sends.
    Json customersInvoice() {
        return call("/generate_factor", {{"user_id", user_}, {"name", "مینا"}, {"lname", "کاظمی"}, {"phone", "09121234567"},
                                         {"tell", "02188887777"}, {"address", "خیابان ولیعصر، پلاک ۵"}, {"state", "تهران"},
                                         {"city", "تهران"}, {"codeposti", "1234567890"}, {"off_code", ""}});
    }
    httplib::Result bankPage(const std::string& at) {
        httplib::Client web("127.0.0.1", server_->port());
        return web.Get("/go_bank/" + at + "/1");
    }
    // Whether `text` holds any of the customer's private details.
    static bool revealsTheCustomer(const std::string& text) {
        for (const char* detail : {"کاظمی", "09121234567", "02188887777", "ولیعصر", "1234567890"})
            if (text.find(detail) != std::string::npos) return true;
        return false;
    }
    std::string user_;
};

TEST_F(IdOnlyCallers, TheBankPageNeedsTheNewestKeyAndShowsTheCallerOnlyWhatItSent) {
    Json first = customersInvoice();
    ASSERT_EQ(first["status"], "200");
    const std::string fs = first["data"]["fs_id"];

    // A stranger asks for the invoice with the id alone: the same invoice, a key of its own.
    Json probe = callFrom(kStranger, "/generate_factor", {{"user_id", user_}});
    ASSERT_EQ(probe["status"], "200");
    ASSERT_EQ(probe["data"]["fs_id"], fs);
    const std::string strangersKey = probe["data"]["fs_token"];
    EXPECT_EQ(strangersKey.size(), 32u);
    EXPECT_FALSE(revealsTheCustomer(probe.dump()));
    // Its key opens the invoice as the stranger wrote it, without the customer's details.
    auto own = bankPage(fs + strangersKey);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->status, 200);
    EXPECT_FALSE(revealsTheCustomer(own->body));

    // The customer's checkout writes the details again; the stranger's key no longer opens the page.
    Json again = customersInvoice();
    ASSERT_EQ(again["data"]["fs_id"], fs);
    for (const std::string& at : {fs, fs + strangersKey, fs + first["data"]["fs_token"].get<std::string>(),
                                  fs + std::string(32, '0')}) {
        auto refused = bankPage(at);
        ASSERT_TRUE(refused) << at;
        EXPECT_EQ(refused->status, 404) << at;
        EXPECT_FALSE(revealsTheCustomer(refused->body)) << at;
    }
    // The customer's own page shows them.
    auto mine = bankPage(fs + again["data"]["fs_token"].get<std::string>());
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->status, 200);
    EXPECT_NE(mine->body.find("1234567890"), std::string::npos);
    EXPECT_NE(mine->body.find("کاظمی"), std::string::npos);
}

TEST_F(IdOnlyCallers, ACommentSentWithTheIdAloneDoesNotGiveTheFullName) {
    Json sent = callFrom(kStranger, "/set_cm", {{"user_id", user_}, {"id", "148"}, {"txt", "نظر"}});
    ASSERT_EQ(sent["status"], "200");
    EXPECT_FALSE(sent["data"].contains("name")) << sent.dump();
    EXPECT_EQ(sent["data"]["text"], "نظر");
    Json listed = callFrom(kStranger, "/get_cm", {{"id", "148"}, {"limit", ""}, {"offset", ""}});
    ASSERT_EQ(listed["data"][0]["text"], "نظر");
    // Signed with the first name only.
    EXPECT_EQ(listed["data"][0]["name"], "مینا");
}

TEST_F(IdOnlyCallers, OneAddressMayNameOnlySoManyCustomerIds) {
    // The default bound: 20 different ids per address in ten minutes, each answered as
    // usual (unknown customers "403", an empty cart "404"), the 21st refused.
    for (int id = 1000; id < 1020; ++id)
        EXPECT_EQ(callFrom(kStranger, "/get_cart", {{"user_id", std::to_string(id)}, {"limit", ""}, {"offset", ""}})["status"],
                  "403")
            << id;
    EXPECT_EQ(callFrom(kStranger, "/get_cart", {{"user_id", user_}, {"limit", ""}, {"offset", ""}})["status"], "429");
    EXPECT_EQ(callFrom(kStranger, "/get_favourites", {{"user_ID", "1020"}, {"limit", ""}, {"offset ", ""}})["status"], "429");
    // Ids it named already stay open to it; other addresses are not affected.
    EXPECT_EQ(callFrom(kStranger, "/get_cart", {{"user_id", "1000"}, {"limit", ""}, {"offset", ""}})["status"], "403");
    EXPECT_EQ(call("/get_cart", {{"user_id", user_}, {"limit", ""}, {"offset", ""}})["status"], "200");
    // Calls that name no customer are not counted.
    EXPECT_EQ(callFrom(kStranger, "/get_state", {})["status"], "200");
}

}  // namespace
}  // namespace shop::test
