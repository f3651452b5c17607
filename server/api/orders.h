#pragma once
// A customer's own invoices: the list of them, newest first, and one invoice whole. Both
// show delivery details and purchases, so they ask for the customer's password.
#include "api/reply.h"
#include "api/services.h"

namespace shop::api {

// "/get_factors": "user_id", "password", "limit" (default 50), "offset". A customer with no
// invoice gets "200" and an empty list: "404" is what a shop without the list answers.
Reply invoices(Services& s, const Call& c);
// "/get_factor": "user_id", "password", "fs_id" (the invoice's public id).
Reply invoice(Services& s, const Call& c);

}  // namespace shop::api
