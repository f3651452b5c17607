// Which paths reach the API and the bank page, and what they name.
#include "web/routes.h"

#include <gtest/gtest.h>

namespace shop {
namespace {

// Checks the two functions that read a request path, each against a table of paths and expected
// parts. Both return an optional: a row whose expected name or invoice is null wants it empty, and
// the other rows compare each part. No server is involved.
TEST(Routes, ApiEndpointNames) {
    struct Case {
        const char* path;
        const char* name;  // null: not an API call
    };
    // Extra slashes before and after the name are dropped, but the name must be one segment of
    // letters and underscores: a digit, hyphen, space or second segment refuses the path. The
    // prefix is case-sensitive.
    const Case cases[] = {
        {"/api/login", "login"},
        {"/api//login", "login"},
        {"/api///popular//", "popular"},
        {"/api/get_SlideShow/", "get_SlideShow"},
        {"/api/_", "_"},
        {"/api", nullptr},
        {"/api/", nullptr},
        {"/api//", nullptr},
        {"/apilogin", nullptr},
        {"/apix/login", nullptr},
        {"/API/login", nullptr},
        {"/api/log-in", nullptr},
        {"/api/log1n", nullptr},
        {"/api/login/x", nullptr},
        {"/api/login ", nullptr},
        {"/api/\xD8\xB3", nullptr},
        {"//api/login", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        auto name = web::apiEndpoint(c.path);
        if (c.name) {
            ASSERT_TRUE(name) << c.path;
            EXPECT_EQ(*name, c.name) << c.path;
        } else {
            // The message is built only when the check fails, that is when there is a name, so
            // reading it here is sound.
            EXPECT_FALSE(name) << c.path << " gave " << *name;
        }
    }
}

TEST(Routes, BankPaths) {
    struct Case {
        const char* path;
        const char* invoice;  // null: not a bank page
        const char* gateway;
        // Rows that leave this out expect an empty key.
        const char* key = "";
    };
    // A segment of 48 characters splits into 16 of invoice and 32 of key, one of 33 into 1 and 32.
    // Exactly 32 leaves nothing for an invoice, so the whole segment is the invoice and the key is
    // empty. The gateway is digits only, and one slash may follow it, not two.
    const Case cases[] = {
        {"/go_bank/Ab12cD/4", "Ab12cD", "4"},
        {"/go_bank/Ab12cD/14/", "Ab12cD", "14"},
        {"/go_bank/7/1", "7", "1"},
        // The last 32 characters of a longer segment are the page's key.
        {"/go_bank/0123456789abcdef00112233445566778899aabbccddeeff/1", "0123456789abcdef", "1",
         "00112233445566778899aabbccddeeff"},
        {"/go_bank/700112233445566778899aabbccddeeff/4", "7", "4", "00112233445566778899aabbccddeeff"},
        {"/go_bank/00112233445566778899aabbccddeeff/4", "00112233445566778899aabbccddeeff", "4", ""},
        {"/go_bank/Ab12cD/4//", nullptr, nullptr},
        {"/go_bank/Ab12cD/", nullptr, nullptr},
        {"/go_bank/Ab12cD", nullptr, nullptr},
        {"/go_bank//4", nullptr, nullptr},
        {"/go_bank/Ab-12/4", nullptr, nullptr},
        {"/go_bank/Ab12/4x", nullptr, nullptr},
        {"/go_bank/Ab12/x4", nullptr, nullptr},
        {"/go_bank/Ab12/4/1", nullptr, nullptr},
        {"/go_bankAb12/4", nullptr, nullptr},
        {"/Go_bank/Ab12/4", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        auto bank = web::bankPath(c.path);
        if (c.invoice) {
            ASSERT_TRUE(bank) << c.path;
            EXPECT_EQ(bank->invoice, c.invoice) << c.path;
            EXPECT_EQ(bank->gateway, c.gateway) << c.path;
            EXPECT_EQ(bank->key, c.key) << c.path;
        } else {
            EXPECT_FALSE(bank) << c.path;
        }
    }
}

}  // namespace
}  // namespace shop
