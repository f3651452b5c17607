#pragma once
// The checkout's totals from the invoice figures the shop sent.
#include <cstdint>

namespace shop {

struct InvoiceFigures {
    std::int64_t subtotal = 0;   // S: computed on the phone
    std::int64_t tax = 0;        // T
    std::int64_t postage = 0;    // P
    std::int64_t discount = 0;   // O
    std::int64_t freeFrom = 0;   // F: shipping is free from this subtotal on
};

struct InvoiceLines {
    enum class Postage { Free, Zero, Amount, Unchanged };
    Postage postage = Postage::Zero;
    std::int64_t postageAmount = 0;  // for Amount
    std::int64_t discount = 0;       // shown in the discount line (0 without a coupon)
    std::int64_t total = 0;
};

// `chosen`: the address and the shipping marks are both shown; `coupon`: a code is applied.
InvoiceLines invoiceLines(const InvoiceFigures& f, bool chosen, bool coupon);

}  // namespace shop
