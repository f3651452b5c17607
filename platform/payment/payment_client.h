#pragma once
// A client of the payment gateway: it starts, runs a purchase outside the app and tells
// what happened through ten events. Only the main thread uses it.
#include <cstdint>
#include <string>

#include "platform/payment/event.h"

namespace platform {

class AppContext;

struct PaymentEvents {
    Event<> storeInitialized;
    Event<std::string> storeInitializeFailed;               // error text
    Event<> purchaseStarted;
    Event<std::string> purchaseFailedToStart;               // error text
    Event<std::string, std::string> purchaseSucceeded;      // product id, authority
    Event<> purchaseFailed;
    Event<> purchaseCanceled;
    Event<std::string> paymentVerificationStarted;          // authority
    Event<std::string> paymentVerificationSucceeded;        // reference id
    Event<> paymentVerificationFailed;
};

class PaymentClient {
public:
    virtual ~PaymentClient() = default;
    // The merchant id, the callback scheme and host are the client's own settings.
    virtual void initialize() = 0;
    virtual void purchase(std::int64_t amount, const std::string& description, const std::string& productId) = 0;
    // The shop took the report of this purchase's success: it is no longer under way.
    virtual void settled(const std::string& productId) = 0;
    virtual bool initialized() const = 0;
    PaymentEvents& events() { return events_; }

private:
    PaymentEvents events_;
};

// The app's payment client: the one installed for the run, or the desktop one made from
// the app's settings, browser and links on first use.
PaymentClient& paymentOf(AppContext& app);

}  // namespace platform
