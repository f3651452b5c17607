#pragma once
// The few pages of the shop's web site that the app links to: the front
// page, the app page, the about/terms pages and a product page.
#include "db/database.h"
#include "web/bank_page.h"

#include <optional>
#include <string>

namespace shop::web {

std::optional<Page> shopPage(db::Connection& conn, const std::string& path, const std::string& origin);

}  // namespace shop::web
