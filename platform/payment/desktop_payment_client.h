#pragma once
// The desktop's payment client. A purchase is run on the shop's gateway page for an
// invoice, opened in the browser: the product id of a purchase is the invoice id. The
// page sends the customer back through the app's link
//   <callback scheme>://<callback host>?<anything>?Authority=<authority>&Status=OK|NOK
// and the client turns that into purchase-succeeded or purchase-canceled. Anyone can open
// such a link, so no link ends the purchase: it stays under way until the caller says the
// shop took a success (settled) or a new purchase starts, and every success link with a
// new authority is reported once; the shop's check of the authority tells them apart.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/payment/payment_client.h"

namespace platform {

class Browser;
class LinkHub;

struct DesktopPaymentSettings {
    std::string merchantId;     // must be set for initialize() to succeed
    std::string gatewayBaseUrl; // the page is gatewayBaseUrl + product id + "/4"
    std::string callbackScheme = "kitshop";
    std::string callbackHost = "payment";
};

class DesktopPaymentClient : public PaymentClient {
public:
    // The settings are read again by each initialize().
    using SettingsSource = std::function<DesktopPaymentSettings()>;
    DesktopPaymentClient(SettingsSource settings, Browser& browser, LinkHub& links);
    ~DesktopPaymentClient() override;

    void initialize() override;
    void purchase(std::int64_t amount, const std::string& description, const std::string& productId) override;
    void settled(const std::string& productId) override;
    bool initialized() const override { return initialized_; }

    // A link back from the gateway page; links for others are left alone, and so are
    // links of the gateway's host that are neither a success nor a cancel with an authority.
    void onLink(const std::string& url);

private:
    SettingsSource source_;
    DesktopPaymentSettings settings_;
    Browser& browser_;
    LinkHub& links_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool initialized_ = false;
    struct Pending {
        std::string productId;
        std::set<std::string> reported;  // authorities already reported as a success
    };
    std::optional<Pending> pending_;  // the purchase under way
};

}  // namespace platform
