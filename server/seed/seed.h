#pragma once
#include <string>

#include "db/database.h"

namespace shop::seed {

// The demo customer's login; the password is the "--demo-password" setting's default.
inline constexpr const char* kDemoPhone = "09100000000";
inline constexpr const char* kDemoPassword = "kitdemo1403";

// Builds the demo shop (categories, products with pictures and AR bundles,
// slides, posters, comments, coupons, a demo customer with past invoices) when the catalogue is empty; a seeded
// database is left as it is.
// `demoPassword` is the demo customer's (a setting of the shop, "--demo-password").
void seedIfEmpty(db::Connection& conn, const std::string& demoPassword = kDemoPassword);

// Ids of the products the client opens by fixed id; the seed always has them.
inline constexpr long kFixedProductIds[] = {148, 173, 142, 129, 172, 157, 174, 178, 191};

}  // namespace shop::seed
