#pragma once
// Listens to the payment client: a purchase that succeeded is reported to the shop
// ("/pay") with the authority the gateway gave it, and once the shop takes a report the
// payment client is told the purchase is settled and the order list shows its receipt.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/loop/task.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class ZarinpalExample : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void onDestroy() override;

    void Initialize();
    // The amount in full: invoices of a billion Toman and more pass through unchanged.
    void Purchase(std::int64_t price, const std::string& name, const std::string& tedad);
    // The payment client has started and can take a purchase.
    bool ready();

private:
    platform::Task finallpay(std::string productId);
    // Tells the order list that the gateway came back without a payment.
    void notMade(bool cancelled);
    void subscribe();
    void unsubscribe();
    std::vector<std::pair<int, int>> subscriptions_;  // (event, listener id)
};

}  // namespace shop
