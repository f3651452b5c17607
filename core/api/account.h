#pragma once
// What the account controllers offer the other controllers of "main". Found on the
// carrier: `script->get<AccountApi>()`, `script->get<OrdersApi>()`.
#include <cstdint>
#include <string>

namespace shop {

class AccountApi {
public:
    virtual ~AccountApi() = default;
    // The SMS-code panel is shared: which flow showed it, so the back key returns there.
    virtual bool codePanelFromRegistration() const = 0;
    virtual bool codePanelFromRecovery() const = 0;
};

// The customer's orders: the payment client's outcomes end on their receipt.
class OrdersApi {
public:
    virtual ~OrdersApi() = default;
    // The shop took the report of a paid invoice: `number` and `total` as its answer gave
    // them (empty, 0 when it named none).
    virtual void paymentAccepted(const std::string& fsId, const std::string& number, std::int64_t total) = 0;
    // The gateway came back without a payment for the invoice.
    virtual void paymentNotMade(const std::string& fsId, bool cancelled) = 0;
};

}  // namespace shop
