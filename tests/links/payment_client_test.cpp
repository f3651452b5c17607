// The desktop payment client: the gateway page through the browser, the result through
// the app's link.
#include "platform/payment/desktop_payment_client.h"

#include <gtest/gtest.h>

#include "platform/links/browser.h"
#include "platform/links/link_hub.h"

namespace platform {
namespace {

struct Harness {
    RecordingBrowser browser;
    LinkHub links;
    DesktopPaymentSettings settings{"merchant-1", "https://shop.example/go_bank/", "kitshop", "payment"};
    // The client gets a function that returns a copy of the settings as they are at that moment,
    // which is how a test can change them later. The browser and the hub are declared before the
    // client because members are built in that order.
    DesktopPaymentClient client{[this] { return settings; }, browser, links};
    std::vector<std::string> told;

    Harness() {
        auto& e = client.events();
        e.storeInitialized.add([this] { told.push_back("initialised"); });
        e.storeInitializeFailed.add([this](const std::string&) { told.push_back("initialise failed"); });
        e.purchaseStarted.add([this] { told.push_back("started"); });
        e.purchaseFailedToStart.add([this](const std::string&) { told.push_back("failed to start"); });
        e.purchaseSucceeded.add([this](const std::string& p, const std::string& a) { told.push_back("succeeded " + p + " " + a); });
        e.purchaseFailed.add([this] { told.push_back("failed"); });
        e.purchaseCanceled.add([this] { told.push_back("cancelled"); });
    }

    // "buy ID" starts a purchase of invoice ID, "settle ID" says the shop took its report,
    // anything else is a link that arrives.
    void run(const std::vector<std::string>& steps) {
        for (const std::string& s : steps) {
            if (s.rfind("buy ", 0) == 0) client.purchase(1000, "x", s.substr(4));
            else if (s.rfind("settle ", 0) == 0) client.settled(s.substr(7));
            else links.activate(s);
        }
    }
};

TEST(Payment, APurchaseRunsOnTheGatewayPageAndComesBackThroughTheLink) {
    Harness h;
    h.client.purchase(575000, "فاکتور inv42", "inv42");
    h.client.initialize();
    h.client.purchase(575000, "فاکتور inv42", "inv42");
    EXPECT_EQ(h.browser.opened(), std::vector<std::string>{"https://shop.example/go_bank/inv42/4"});
    h.links.activate("kitshop://open?main");  // not the gateway's
    h.links.activate("kitshop://payment?paid?Authority=A00ff&Status=OK");
    EXPECT_EQ(h.told, (std::vector<std::string>{"failed to start", "initialised", "started", "succeeded inv42 A00ff"}));
}

// Any page can open a link of the app, so a link of the gateway's host cannot be trusted:
// only the shop's check of the authority can. A malformed link is ignored; no link ends the
// purchase, so the gateway's own success still gets through after a forged one; each
// authority is reported once; the purchase ends when the shop took a report or another starts.
TEST(Payment, LinkSequences) {
    const std::string ok9 = "kitshop://payment?paid?Authority=A9&Status=OK";
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::vector<std::string> told;  // after "started" for every "buy"
    } cases[] = {
        {"malformed links leave the purchase alone",
         {"buy 7", "kitshop://payment?paid", "kitshop://payment", "kitshop://payment?paid?Authority=&Status=OK",
          "kitshop://payment?paid?Authority=A1;rm&Status=OK", "kitshop://payment?paid?Status=OK",
          "kitshop://payment?paid?Authority=A1", "kitshop://payment?paid?Authority=A1&Status=MAYBE",
          "kitshop://payment?paid?Authority=" + std::string(65, 'A') + "&Status=OK", ok9},
         {"started", "succeeded 7 A9"}},
        {"a forged success the shop refused, then the gateway's",
         {"buy 7", "kitshop://payment?paid?Authority=A0000000000000000&Status=OK", ok9, "settle 7", ok9},
         {"started", "succeeded 7 A0000000000000000", "succeeded 7 A9"}},
        {"the same success twice is reported once", {"buy 7", ok9, ok9}, {"started", "succeeded 7 A9"}},
        {"a cancel does not end the purchase",
         {"buy 7", "kitshop://payment?paid?Authority=A1&Status=NOK", ok9},
         {"started", "cancelled", "succeeded 7 A9"}},
        {"names and values in any case", {"buy 7", "kitshop://PAYMENT?x?status=ok&authority=B2"}, {"started", "succeeded 7 B2"}},
        {"settling another invoice leaves this one under way", {"buy 7", "settle 8", ok9}, {"started", "succeeded 7 A9"}},
        {"settled: nothing is under way", {"buy 7", ok9, "settle 7", "kitshop://payment?paid?Authority=B3&Status=OK"},
         {"started", "succeeded 7 A9"}},
        {"a new purchase takes over", {"buy 7", ok9, "buy 8", ok9}, {"started", "succeeded 7 A9", "started", "succeeded 8 A9"}},
        {"no purchase at all", {ok9, "kitshop://payment?paid?Authority=A1&Status=NOK", "settle 7"}, {}},
    };
    for (const Case& c : cases) {
        Harness h;
        h.client.initialize();
        h.told.clear();
        h.run(c.steps);
        EXPECT_EQ(h.told, c.told) << c.name;
    }
}

TEST(Payment, PurchasesThatCannotStart) {
    Harness h;
    h.client.initialize();
    h.told.clear();
    h.client.purchase(0, "x", "7");
    h.client.purchase(1000, "x", "../7");
    EXPECT_EQ(h.told, (std::vector<std::string>{"failed to start", "failed to start"}));
    h.settings.merchantId.clear();
    h.client.initialize();
    EXPECT_FALSE(h.client.initialized());
    EXPECT_EQ(h.told.back(), "initialise failed");
}

}  // namespace
}  // namespace platform
