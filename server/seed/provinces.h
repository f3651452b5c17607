#pragma once
#include "db/database.h"

namespace shop::seed {
// The 31 provinces of Iran with a few cities each and the postage to each
// province; inserted when the province table is empty.
void ensureProvinces(db::Connection& conn);
}
