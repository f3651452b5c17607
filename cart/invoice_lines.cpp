/*
 * Works out the discount, postage and total; the free-shipping test uses the subtotal before tax
 * and discount.
 */
#include "cart/invoice_lines.h"

namespace shop {

InvoiceLines invoiceLines(const InvoiceFigures& f, bool chosen, bool coupon) {
    InvoiceLines l;
    l.discount = coupon ? f.discount : 0;
    std::int64_t base = f.subtotal + f.tax - l.discount;
    // A threshold not yet known (0) makes every subtotal ship free.
    if (f.subtotal >= f.freeFrom) {
        l.postage = chosen ? InvoiceLines::Postage::Free : InvoiceLines::Postage::Zero;
        l.total = base;
    } else if (chosen) {
        l.postage = InvoiceLines::Postage::Amount;
        l.postageAmount = f.postage;
        // With subtotal 100, tax 9, discount 10, postage 20 and freeFrom 200, base is 99 and the
        // total 119.
        l.total = base + f.postage;
    } else {
        l.postage = InvoiceLines::Postage::Unchanged;
        l.total = base;
    }
    return l;
}

}  // namespace shop
