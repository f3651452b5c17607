// The desktop payment client: the gateway page through the browser, the result through
// the app's link.
#include "platform/payment/desktop_payment_client.h"

#include <gtest/gtest.h>

#include "platform/links/browser.h"
#include "platform/links/link_hub.h"

namespace platform {
namespace {

struct Payment : ::testing::Test {
    RecordingBrowser browser;
    LinkHub links;
    DesktopPaymentSettings settings{"merchant-1", "https://shop.example/go_bank/", "kitshop", "payment"};
    // The client gets a function that returns a copy of the settings as they are at that moment,
    // which is how a test can change them later. The browser and the hub are declared before the
    // client because members are built in that order.
    DesktopPaymentClient client{[this] { return settings; }, browser, links};
    std::vector<std::string> told;

    // Each event becomes one entry in a single list, so the tests check the order of events as
    // well as which of them came.
    void SetUp() override {
        auto& e = client.events();
        e.storeInitialized.add([this] { told.push_back("initialised"); });
        e.storeInitializeFailed.add([this](const std::string&) { told.push_back("initialise failed"); });
        e.purchaseStarted.add([this] { told.push_back("started"); });
        e.purchaseFailedToStart.add([this](const std::string&) { told.push_back("failed to start"); });
        e.purchaseSucceeded.add([this](const std::string& p, const std::string& a) { told.push_back("succeeded " + p + " " + a); });
        e.purchaseFailed.add([this] { told.push_back("failed"); });
        e.purchaseCanceled.add([this] { told.push_back("cancelled"); });
    }
};

TEST_F(Payment, APurchaseRunsOnTheGatewayPageAndComesBackThroughTheLink) {
    // Before initialize() a purchase fails to start and opens no page, which is why the browser
    // below holds one address after two purchases.
    client.purchase(575000, "فاکتور inv42", "inv42");
    client.initialize();
    client.purchase(575000, "فاکتور inv42", "inv42");
    EXPECT_EQ(browser.opened(), std::vector<std::string>{"https://shop.example/go_bank/inv42/4"});
    links.activate("kitshop://open?main");                                   // not the gateway's
    links.activate("kitshop://payment?paid?Authority=A00ff&Status=OK");
    // The first result ended the purchase, so the same link arriving again tells nobody anything.
    links.activate("kitshop://payment?paid?Authority=A00ff&Status=OK");     // nothing under way now
    EXPECT_EQ(told, (std::vector<std::string>{"failed to start", "initialised", "started", "succeeded inv42 A00ff"}));
}

TEST_F(Payment, CancelledBrokenAndRefusedPurchases) {
    client.initialize();
    struct Case {
        const char* link;
        const char* outcome;
    } cases[] = {
        {"kitshop://payment?paid?Authority=A1&Status=NOK", "cancelled"},
        {"kitshop://payment?paid?Authority=&Status=OK", "failed"},
        {"kitshop://payment?paid?Authority=A1;rm&Status=OK", "failed"},
        {"kitshop://PAYMENT?x?status=ok&authority=B2", "succeeded 7 B2"},
    };
    // NOK cancels. OK with an empty authority, or with one holding a semicolon, fails instead of
    // succeeding. The last case shows that the link's host, the parameter names and the status are
    // matched without regard to case, and that the parameters may come in either order.
    for (const Case& c : cases) {
        told.clear();
        // A new purchase can start in each round because the link of the round before has ended
        // the previous one.
        client.purchase(1000, "x", "7");
        links.activate(c.link);
        EXPECT_EQ(told, (std::vector<std::string>{"started", c.outcome})) << c.link;
    }
    told.clear();
    // A zero amount and an id with path segments are turned down before "started" is told.
    client.purchase(0, "x", "7");
    client.purchase(1000, "x", "../7");
    EXPECT_EQ(told, (std::vector<std::string>{"failed to start", "failed to start"}));
    // Initialising again reads the settings anew, and the empty merchant id takes away the
    // initialised state gained earlier.
    settings.merchantId.clear();
    client.initialize();
    EXPECT_FALSE(client.initialized());
    EXPECT_EQ(told.back(), "initialise failed");
}

}  // namespace
}  // namespace platform
