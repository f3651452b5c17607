/*
 * Turns the shop's invoice record into five consistent figures, and those into display text.
 * invoiceFrom() derives whichever of subtotal or total is not given, and invoiceLines() formats
 * the outcome. freeShippingHint() stands apart, needing only two amounts.
 */
#include "cart/invoice_lines.h"

#include "cart/price_text.h"
#include "platform/net/records/data01.h"

namespace shop {

namespace {

constexpr const char* kFreeShipping = "ارسال رایگان";
constexpr const char* kWaiting = "…";

}  // namespace

std::optional<Invoice> invoiceFrom(const platform::Data01& record, std::int64_t phoneSubtotal) {
    Invoice inv;
    inv.tax = record.fs_totall_tax;
    inv.postage = record.fs_pirce_post;
    inv.discount = record.fs_off_value;
    std::int64_t rest = 0;
    // Zero counts as no total sent. Otherwise total 120000, tax 9000, postage 20000 and discount
    // 5000 leave a subtotal of 96000.
    if (record.fs_totall_price != 0) {
        inv.total = record.fs_totall_price;
        // Each builtin returns true on overflow, which ends the chain before a wrapped figure can
        // be used.
        if (__builtin_sub_overflow(inv.total, inv.tax, &rest) || __builtin_sub_overflow(rest, inv.postage, &rest) ||
            __builtin_add_overflow(rest, inv.discount, &inv.subtotal))
            return std::nullopt;
        return inv;
    }
    inv.subtotal = phoneSubtotal;
    if (__builtin_add_overflow(inv.subtotal, inv.tax, &rest) || __builtin_add_overflow(rest, inv.postage, &rest) ||
        __builtin_sub_overflow(rest, inv.discount, &inv.total))
        return std::nullopt;
    return inv;
}

InvoiceLines invoiceLines(const std::optional<Invoice>& invoice) {
    if (!invoice) return {kWaiting, kWaiting, kWaiting, kWaiting, kWaiting};
    const Invoice& i = *invoice;
    return {toman(i.subtotal), toman(i.tax), i.postage == 0 ? std::string(kFreeShipping) : toman(i.postage),
            toman(i.discount), toman(i.total)};
}

std::string freeShippingHint(std::int64_t subtotal, std::int64_t freeFrom) {
    // A threshold of 0 means unknown, and reaching it exactly already ends the hint.
    if (freeFrom <= 0 || subtotal >= freeFrom) return {};
    return std::to_string(freeFrom - subtotal) + " تومان تا ارسال رایگان";
}

}  // namespace shop
