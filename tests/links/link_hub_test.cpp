// Incoming links: the app's scheme only, capped, told to every listener in order.
#include "platform/links/link_hub.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(LinkHub, TakesOnlyTheAppsSchemeUpToTheCap) {
    LinkHub hub;
    // The scheme matches in any letter case and needs only its colon, so "KitShop:x" passes
    // without slashes.
    for (const char* good : {"kitshop://open?main", "KitShop:x", "kitshop://payment?paid?Authority=A1&Status=OK"})
        EXPECT_TRUE(hub.accepts(good)) << good;
    for (const char* bad : {"", "kitshop", "kitshop//open", "kitshopx://open", "http://kitshop/", "kitshop://a b",
                            "kitshop://a\tb", "kitshop://a\x7f", " kitshop://a"})
        EXPECT_FALSE(hub.accepts(bad)) << bad;
    // "kitshop:" is 8 bytes, so the filler brings the link to exactly kMaxLinkLength; one byte
    // more is refused.
    std::string longest = "kitshop:" + std::string(kMaxLinkLength - 8, 'a');
    EXPECT_TRUE(hub.accepts(longest));
    EXPECT_FALSE(hub.accepts(longest + "a"));
    EXPECT_TRUE(LinkHub("other").accepts("other://x"));
}

TEST(LinkHub, ARefusalSaysWhy) {
    struct Case {
        // An empty reason means the link is accepted. A leading blank is reported as a wrong
        // scheme, not as a blank, so the scheme's reason comes first.
        std::string link, why;
    } cases[] = {
        {"kitshop://open?main", ""},
        {"", "it is empty"},
        {"kitshop:" + std::string(kMaxLinkLength - 7, 'a'), "it is longer than 2048 bytes"},
        {"http://evil/open?main", "it is not a kitshop link"},
        {" kitshop://open", "it is not a kitshop link"},
        {"kitshop://open?ma in", "it holds a blank"},
        {"kitshop://open?main\x01", "it holds a control character"},
        {"kitshop://open?main\x7f", "it holds a control character"},
        {"kitshop://open?main\n", "it holds a control character"},
    };
    for (const Case& c : cases) EXPECT_EQ(linkRefusal("kitshop", c.link), c.why) << c.link;
}

TEST(LinkHub, ListenersHearAcceptedLinksAndMayLeaveWhileTold) {
    LinkHub hub;
    std::vector<std::string> heard;
    // Declared before the first listener, which captures it by reference: the real id is assigned
    // below and read only when a link arrives.
    int second = 0;
    int first = hub.subscribe([&](const std::string& u) {
        heard.push_back("1 " + u);
        hub.unsubscribe(second);  // the next one leaves before its turn
    });
    second = hub.subscribe([&](const std::string& u) { heard.push_back("2 " + u); });
    hub.subscribe([&](const std::string& u) { heard.push_back("3 " + u); });
    EXPECT_TRUE(hub.activate("kitshop://a"));
    EXPECT_FALSE(hub.activate("https://a"));
    hub.unsubscribe(first);
    hub.activate("kitshop://b");
    // The first link reaches listeners 1 and 3, since 1 removed 2 during delivery; the https link
    // reaches nobody; with 1 gone too, the last link reaches 3 alone.
    EXPECT_EQ(heard, (std::vector<std::string>{"1 kitshop://a", "3 kitshop://a", "3 kitshop://b"}));
}

}  // namespace
}  // namespace platform
