// What the app tells of a shop it cannot use: the address as configured, and each reply.
#include <gtest/gtest.h>

#include "core/shop_problem.h"

using shop::ShopProblem;
using Kind = shop::ShopProblem::Kind;

namespace {

TEST(ShopProblem, AddressesAreJudgedAsWritten) {
    struct Case {
        const char* url;
        Kind kind;
    } cases[] = {
        {"http://127.0.0.1:8080/api/", Kind::None},
        {"HTTPS://shop.example/api/", Kind::None},
        {"http://127.0.0.1:8080/api", Kind::NoFinalSlash},
        {"https://shop.example", Kind::NoFinalSlash},
        {"notaurl", Kind::NotAShop},
        {"ftp://shop.example/api/", Kind::NotAShop},
        {"http:///api/", Kind::NotAShop},
        {"http://", Kind::NotAShop},
        {"shop.example/api/", Kind::NotAShop},
    };
    for (const auto& c : cases) EXPECT_EQ(shop::judgeShopAddress(c.url), c.kind) << c.url;
}

TEST(ShopProblem, RepliesTellARefusedKeyFromAPlaceWithoutAShop) {
    struct Case {
        long http;
        std::string body;
        Kind kind;
    } cases[] = {
        {200, R"({"status":"200","data":[{"ID":"1"}]})", Kind::None},
        {200, R"({"status":"404","data":""})", Kind::None},  // the shop's own "not found" is an answer
        {200, R"({"status":"401","data":[]})", Kind::KeyRefused},
        {200, R"( {"data":{},"status":401} )", Kind::KeyRefused},
        {404, "<html><body>Not Found</body></html>", Kind::NotAShop},
        {404, "", Kind::NotAShop},
        {200, "<!doctype html><title>Welcome</title>", Kind::NotAShop},
        {200, R"({"message":"hello"})", Kind::NotAShop},
        {200, R"([1,2,3])", Kind::NotAShop},
        {200, "", Kind::None},  // an empty 200 is a broken exchange, not a wrong address
        // A long list is no refusal, whatever it holds.
        {200, R"({"status":"200","data":[)" + std::string(5000, ' ') + "]}", Kind::None},
    };
    for (const auto& c : cases) EXPECT_EQ(shop::judgeShopReply(c.http, c.body), c.kind) << c.body.substr(0, 60);
}

}  // namespace
