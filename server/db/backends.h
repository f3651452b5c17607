#pragma once
// The two store backends behind db::open().
#include "db/database.h"

namespace shop::db {

std::unique_ptr<Connection> openSqlite(const std::string& path);
std::unique_ptr<Connection> openPostgres(const std::string& address);

// "?" and "?N" placeholders as PostgreSQL's "$N": "?N" keeps its number, a bare
// "?" takes one more than the largest so far, as SQLite numbers them. Text in
// single quotes is left alone. `count` receives the largest number used.
std::string numberedPlaceholders(std::string_view sql, int& count);

}  // namespace shop::db
