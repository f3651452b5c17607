#pragma once
// The demo bank page "/go_bank/<invoice>/<gateway>": shows the invoice in
// Persian with a confirm button; confirming marks it paid and empties the
// paid lines from the customer's cart.
#include "db/database.h"

#include <string>

namespace shop::web {

struct Page {
    int httpStatus;
    std::string html;
};

Page showInvoice(db::Connection& conn, const std::string& invoiceId, const std::string& gateway);
// `formBody` is the confirm form; its "total" must match the invoice, so a
// page shown before the cart changed cannot pay the changed invoice.
Page confirmInvoice(db::Connection& conn, const std::string& invoiceId, const std::string& gateway,
                    const std::string& formBody, std::int64_t now);

}  // namespace shop::web
