/*
 * Handlers share one signature, taking Services and Call by reference and returning a Reply, so
 * the router can store each as a plain function pointer. The pricing constants are inline, so
 * including files share one definition of each.
 */
#pragma once
// Server-side cart, coupons, invoices and the payment report.
#include "api/reply.h"
#include "api/services.h"

namespace shop::api {

Reply addToCart(Services& s, const Call& c);
Reply cart(Services& s, const Call& c);
Reply updateCart(Services& s, const Call& c);
Reply deleteCartLine(Services& s, const Call& c);
Reply applyCoupon(Services& s, const Call& c);
Reply taxAndPrice(Services& s, const Call& c);
Reply generateInvoice(Services& s, const Call& c);
Reply reportPayment(Services& s, const Call& c);

namespace pricing {
inline constexpr std::int64_t kTaxPercent = 9;
inline constexpr std::int64_t kFreeShippingFrom = 1'000'000;
inline constexpr std::int64_t kDefaultPostage = 50'000;
inline constexpr std::int64_t kMaxLineCount = 1000;
}  // namespace pricing

}  // namespace shop::api
