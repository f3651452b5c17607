#include "cart/ZarinpalExample.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "core/api/account.h"
#include "core/server_request.h"
#include "platform/payment/payment_client.h"
#include "platform/loop/app_context.h"
#include "platform/store/pref_store.h"

namespace shop {

namespace {

// The invoice's number in a "/pay" answer; the record type has no member for it.
std::string numberIn(const std::string& body) {
    auto j = nlohmann::json::parse(body, nullptr, false);
    if (!j.is_object() || !j.contains("data") || !j["data"].is_object()) return {};
    const auto& n = j["data"]["fs_number"];
    return n.is_string() ? n.get<std::string>() : n.is_number_integer() ? std::to_string(n.get<std::int64_t>()) : std::string();
}

}  // namespace

void ZarinpalExample::bind(platform::Binder& b) {
    b.action("Initialize", [this] { Initialize(); });
}

void ZarinpalExample::start() { subscribe(); }

void ZarinpalExample::onDestroy() { unsubscribe(); }

void ZarinpalExample::subscribe() {
    auto& e = platform::paymentOf(app()).events();
    subscriptions_ = {
        {0, e.storeInitialized.add([] { spdlog::info("payment: store initialised"); })},
        {1, e.storeInitializeFailed.add([](const std::string& err) { spdlog::warn("payment: store failed to start: {}", err); })},
        {2, e.purchaseStarted.add([] { spdlog::info("payment: purchase started"); })},
        {3, e.purchaseFailedToStart.add([](const std::string& err) { spdlog::warn("payment: purchase failed to start: {}", err); })},
        {4, e.purchaseSucceeded.add([this](const std::string& productId, const std::string& authority) {
             // The product id ends with the bank page's key, which stays out of the log.
             spdlog::info("payment: purchase succeeded");
             prefs().setString("authorityid", authority);
             startTask("finallpay", finallpay(productId));
         })},
        {5, e.purchaseFailed.add([this] {
             spdlog::info("payment: purchase failed");
             notMade(false);
         })},
        {6, e.purchaseCanceled.add([this] {
             spdlog::info("payment: purchase cancelled");
             notMade(true);
         })},
        {7, e.paymentVerificationStarted.add([](const std::string&) { spdlog::info("payment: verification started"); })},
        {8, e.paymentVerificationSucceeded.add([](const std::string&) { spdlog::info("payment: verification succeeded"); })},
        {9, e.paymentVerificationFailed.add([] { spdlog::info("payment: verification failed"); })},
    };
}

void ZarinpalExample::unsubscribe() {
    auto& e = platform::paymentOf(app()).events();
    // The purchaseSucceeded listener captures this object, so it has to be gone before the object
    // is.
    for (auto [event, id] : subscriptions_) {
        switch (event) {
            case 0: e.storeInitialized.remove(id); break;
            case 1: e.storeInitializeFailed.remove(id); break;
            case 2: e.purchaseStarted.remove(id); break;
            case 3: e.purchaseFailedToStart.remove(id); break;
            case 4: e.purchaseSucceeded.remove(id); break;
            case 5: e.purchaseFailed.remove(id); break;
            case 6: e.purchaseCanceled.remove(id); break;
            case 7: e.paymentVerificationStarted.remove(id); break;
            case 8: e.paymentVerificationSucceeded.remove(id); break;
            case 9: e.paymentVerificationFailed.remove(id); break;
        }
    }
    subscriptions_.clear();
}

void ZarinpalExample::Initialize() { platform::paymentOf(app()).initialize(); }

bool ZarinpalExample::ready() { return platform::paymentOf(app()).initialized(); }

void ZarinpalExample::Purchase(std::int64_t price, const std::string& name, const std::string& tedad) {
    platform::paymentOf(app()).purchase(price, name, tedad);
}

platform::Task ZarinpalExample::finallpay(std::string productId) {
    auto& p = prefs();
    shop::FormFields fields{{"user_id", p.getString("userid")},
                            {"fs_id", p.getString("factorid")},
                            {"Authority", p.getString("authorityid")}};
    auto reply = co_await ServerRequest(*this, "/pay", fields);
    // The shop's own records decide what was paid; its answer only tells whether this
    // authority was the gateway's. Until one is, the purchase stays open, so a forged
    // link that came first does not shut out the gateway's own.
    if (!reply.reachable) co_return;
    auto data = platform::PhotoData1::CreateFromJSON(reply.body);
    if (!data || data->status != "200") co_return;
    platform::paymentOf(app()).settled(productId);
    if (auto* orders = node().get<OrdersApi>())
        // The purchase's product id carries the bank page's key too; the invoice is the one
        // reported on.
        orders->paymentAccepted(p.getString("factorid"), numberIn(reply.body), data->data.fs_totall_price);
}

void ZarinpalExample::notMade(bool cancelled) {
    if (auto* orders = node().get<OrdersApi>()) orders->paymentNotMade(prefs().getString("factorid"), cancelled);
}

}  // namespace shop
