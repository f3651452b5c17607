/*
 * Runs a purchase by opening the gateway page in the browser and waiting for the link that brings
 * the customer back. paymentOf() makes the client on first use, and initialize() must succeed
 * before purchase(), which records the purchase in pending_. Links from the hub reach onLink(),
 * which picks out the gateway's replies, checks them against pending_ and fires the matching
 * event. A reply itself leaves pending_ set.
 */
#include "platform/payment/desktop_payment_client.h"

#include <algorithm>
#include <cctype>

#include <spdlog/spdlog.h>

#include "platform/links/browser.h"
#include "platform/links/link_hub.h"
#include "platform/loop/app_context.h"

namespace platform {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The value of `name` in a query of name=value pairs joined by "&" (and "?").
std::string queryValue(const std::string& query, const std::string& name) {
    // The first match wins, names compare without regard to case, and the value comes back
    // undecoded. Splitting at "?" as well lets "/7?x=1?Authority=A1&Status=OK" yield A1. A missing
    // name gives the same "" as an empty value.
    std::size_t i = 0;
    while (i <= query.size()) {
        std::size_t end = query.find_first_of("&?", i);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(i, end - i);
        auto eq = pair.find('=');
        if (eq != std::string::npos && lower(pair.substr(0, eq)) == lower(name)) return pair.substr(eq + 1);
        i = end + 1;
    }
    return {};
}

bool plainToken(const std::string& s) {
    return !s.empty() && s.size() <= 64 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

struct PaymentSlot {
    std::unique_ptr<PaymentClient> client;
};

}  // namespace

DesktopPaymentClient::DesktopPaymentClient(SettingsSource settings, Browser& browser, LinkHub& links)
    : source_(std::move(settings)), browser_(browser), links_(links) {
    // Read here already, so that onLink() knows the callback scheme and host before initialize()
    // is called.
    settings_ = source_();
    // App-wide objects go away in no set order: the listener checks that the client
    // still lives, and the destructor never touches the hub.
    std::weak_ptr<int> alive = alive_;
    links_.subscribe([this, alive](const std::string& url) {
        if (!alive.expired()) onLink(url);
    });
}

DesktopPaymentClient::~DesktopPaymentClient() = default;

void DesktopPaymentClient::initialize() {
    settings_ = source_();
    if (settings_.merchantId.empty() || !isWebAddress(settings_.gatewayBaseUrl)) {
        // A failed repeat also turns off a client that was initialised before; a purchase under
        // way is left as it is.
        initialized_ = false;
        events().storeInitializeFailed.fire("the payment client has no merchant id or gateway address");
        return;
    }
    initialized_ = true;
    events().storeInitialized.fire();
}

void DesktopPaymentClient::purchase(std::int64_t amount, const std::string& description, const std::string& productId) {
    if (!initialized_) return events().purchaseFailedToStart.fire("the payment client is not initialised");
    if (amount <= 0) return events().purchaseFailedToStart.fire("the amount must be positive");
    // The id becomes part of the page address, so only letters and digits pass: a slash or a
    // question mark would change which page opens.
    if (!plainToken(productId)) return events().purchaseFailedToStart.fire("the product id is not a plain token");
    if (!browser_.open(settings_.gatewayBaseUrl + productId + "/4"))
        return events().purchaseFailedToStart.fire("the gateway page could not be opened");
    spdlog::info("payment: purchase of {} Toman started for \"{}\"", amount, description);
    // Set only once the page has opened, so a failed start leaves an earlier purchase under way.
    // The new entry begins with no reported authorities.
    pending_ = Pending{productId, {}};
    events().purchaseStarted.fire();
}

void DesktopPaymentClient::settled(const std::string& productId) {
    // A late call for an older product id must not end the purchase that replaced it.
    if (pending_ && pending_->productId == productId) pending_.reset();
}

void DesktopPaymentClient::onLink(const std::string& url) {
    std::string prefix = lower(settings_.callbackScheme + "://" + settings_.callbackHost);
    if (lower(url.substr(0, prefix.size())) != prefix) return;
    // The host must end here: with the host "payment", a link to "payments" passes the prefix test
    // and is turned away by its next character.
    if (url.size() > prefix.size() && url[prefix.size()] != '?' && url[prefix.size()] != '/') return;
    std::string query = url.substr(prefix.size());
    std::string authority = queryValue(query, "Authority"), status = lower(queryValue(query, "Status"));
    if ((status != "ok" && status != "nok") || !plainToken(authority)) {
        spdlog::warn("payment: ignored a gateway link without a status of OK or NOK and an authority ({} bytes)",
                     url.size());
        return;
    }
    if (!pending_) {
        spdlog::info("payment: a gateway link arrived with no purchase under way");
        return;
    }
    // pending_ stays, so a success link that follows a cancel is still reported.
    if (status == "nok") return events().purchaseCanceled.fire();
    if (!pending_->reported.insert(authority).second) {
        spdlog::info("payment: this purchase's success with that authority was already reported");
        return;
    }
    events().purchaseSucceeded.fire(pending_->productId, authority);
}

PaymentClient& paymentOf(AppContext& app) {
    auto& slot = app.state().get<PaymentSlot>();
    if (!slot.client) {
        LinkHub& links = linksOf(app);
        // The scheme is fixed when the client is made, while the other values are looked up on
        // each call. app is held by reference and must outlive the use of this function.
        auto source = [&app, scheme = links.scheme()] {
            DesktopPaymentSettings s;
            s.merchantId = app.settings().get("paymentMerchantId", "desktop-demo");
            s.gatewayBaseUrl = app.settings().get("paymentGatewayUrl");
            if (s.gatewayBaseUrl.empty()) s.gatewayBaseUrl = app.settings().get("bankPageUrl");
            s.callbackScheme = scheme;
            s.callbackHost = app.settings().get("paymentCallbackHost", "payment");
            return s;
        };
        slot.client = std::make_unique<DesktopPaymentClient>(source, browserOf(app), links);
    }
    return *slot.client;
}

}  // namespace platform
