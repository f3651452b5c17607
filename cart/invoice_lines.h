#pragma once
// The checkout's totals, drawn from the figures of one invoice the shop sent. Every line
// comes from the same reply, so the lines always add up: subtotal + tax + postage -
// discount = total, and the total is the amount the shop's bank page asks.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {
struct Data01;
}

namespace shop {

struct Invoice {
    std::int64_t subtotal = 0;
    std::int64_t tax = 0;
    std::int64_t postage = 0;   // 0: shipping is free
    std::int64_t discount = 0;
    std::int64_t total = 0;
};

// The figures of a "/generate_factor" record. The shop's own total wins; its subtotal is
// what the other figures leave of it. A shop that sends no total gets the phone's
// subtotal and the sum of the lines. Figures whose sum cannot be held give nullopt.
std::optional<Invoice> invoiceFrom(const platform::Data01& record, std::int64_t phoneSubtotal);

// The five lines as shown; before the first invoice arrives every line waits.
struct InvoiceLines {
    std::string subtotal, tax, postage, discount, total;
};
InvoiceLines invoiceLines(const std::optional<Invoice>& invoice);

// "X تومان تا ارسال رایگان" while the subtotal is below a known threshold, else "".
std::string freeShippingHint(std::int64_t subtotal, std::int64_t freeFrom);

}  // namespace shop
