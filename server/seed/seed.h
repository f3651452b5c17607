#pragma once
#include "db/database.h"

namespace shop::seed {

// Builds the demo shop (categories, products with pictures and AR bundles,
// slides, posters, comments, coupons, a demo customer with past invoices) when the catalogue is empty; a seeded
// database is left as it is.
void seedIfEmpty(db::Connection& conn);

// Ids of the products the client opens by fixed id; the seed always has them.
inline constexpr long kFixedProductIds[] = {148, 173, 142, 129, 172, 157, 174, 178, 191};

// The demo customer's login.
inline constexpr const char* kDemoPhone = "09100000000";
inline constexpr const char* kDemoPassword = "kitdemo1403";

}  // namespace shop::seed
