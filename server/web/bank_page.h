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

// Where the last page sends the customer: back into the app, through its link. The
// in-app gateway ("4") adds "?Authority=...&Status=OK" to its link, as a payment client expects.
struct AppLinks {
    std::string back = "kitshop://open?main";
    std::string payment = "kitshop://payment?paid";
};

// `key` is the page's key from its address (web/page_keys.h): without the newest key of
// the invoice the page answers as for an unknown invoice, and shows none of it.
Page showInvoice(db::Connection& conn, const std::string& invoiceId, const std::string& key, const std::string& gateway);
// `formBody` is the confirm form; its "total" and "digest" must match the invoice as
// it is now, so a page shown before the cart or the delivery details changed cannot pay
// the changed invoice: the answer is then 409 with the current invoice, a notice and a
// new form. A form without "digest" is refused the same way. Paying through gateway "4"
// issues the authority that "/pay" later checks.
Page confirmInvoice(db::Connection& conn, const std::string& invoiceId, const std::string& key, const std::string& gateway,
                    const std::string& formBody, std::int64_t now, const AppLinks& links = {});

}  // namespace shop::web
