// The profile form's e-mail test: "\w" is a letter of any script, a digit or "_", letters
// match in either case, and the whole input must match.
#include <gtest/gtest.h>

#include <string>

#include "account/email_pattern.h"

using shop::account::isAcceptedEmail;

namespace {

TEST(EmailPattern, AcceptedShapes) {
    for (const char* s : {
             "ab@cd.ef",             // two-letter first label and two-letter last label
             "sara@shop.ir",
             "Sara.Ahmadi@Shop.Example.COM",  // any case
             "s@shop.com",           // a single letter before the "@"
             "a.b@shop.info",        // dotted words before the "@"
             "first-last_99@my-shop.org",
             "user@10.0.0.1",        // a dotted IPv4 address
             "user@255.249.199.0",
             "سارا@shop.ir",         // word characters of any script before the "@"
             "ab@shopایران.com",     // and after the first letter of a domain label
             "user@ab.c-d.com",
         }) {
        EXPECT_TRUE(isAcceptedEmail(s)) << s;
    }
}

TEST(EmailPattern, RejectedShapes) {
    for (const char* s : {
             "",
             "sara",
             "sara@shop",             // the domain has no dot
             "sara@s.com",            // a first label of one character
             "sara@shop.travel",      // a last label of more than four letters
             "sara@shop.c0m",         // a digit in the last label
             "sara@shop.c",           // a last label of one letter
             "1@shop.com",            // a single non-letter before the "@"
             "sara@@shop.com",
             "sa ra@shop.com",
             "sara@shop.com ",
             "sara@shop.com\n",       // the end of the input, not of a line
             "sara@1shop.com",        // a label starts with a letter
             "sara@ایران.com",        // ... an ASCII one
             "user@256.1.1.1",
             ".sara@shop.com",
         }) {
        EXPECT_FALSE(isAcceptedEmail(s)) << s;
    }
}

TEST(EmailPattern, HostileInputEndsQuicklyWithARejection) {
    EXPECT_FALSE(isAcceptedEmail(std::string(100000, 'a') + "@shop.com"));
    EXPECT_FALSE(isAcceptedEmail(std::string(900, 'a') + "!"));
    std::string labels;
    for (int i = 0; i < 120; ++i) labels += "ab-";
    EXPECT_FALSE(isAcceptedEmail("x@" + labels + "."));
    EXPECT_FALSE(isAcceptedEmail("sara\xff@shop.com")) << "invalid UTF-8";
    EXPECT_FALSE(isAcceptedEmail(std::string("sa\0ra@shop.com", 14)));
}

}  // namespace
