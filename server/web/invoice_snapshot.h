#pragma once
// An invoice as the bank page shows it, and the digest of everything shown. The
// confirm form carries the digest of the page the customer saw; the invoice is paid
// only while it still has that digest, since the open invoice follows the cart (and
// its delivery details) until it is paid.
#include "db/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shop::web {

struct InvoiceLine {
    std::int64_t product = 0, price = 0, count = 0;
    std::string name;
};

struct InvoiceSnapshot {
    std::int64_t id = 0, customer = 0, subtotal = 0, tax = 0, postage = 0, discount = 0, total = 0;
    std::string publicId, state, coupon, fname, lname, phone, tell, address, province, city, postal;
    std::vector<InvoiceLine> lines;  // in the order they were written
};

std::optional<InvoiceSnapshot> loadInvoice(db::Connection& conn, const std::string& publicId);

// 32 lower-case hex digits: BLAKE2b-128 over the figures, the delivery details, the
// coupon and the lines, each field written with its length so that no two invoices
// give the same text. It detects changes; it is no proof against a customer who forges it.
std::string invoiceDigest(const InvoiceSnapshot& inv);

}  // namespace shop::web
