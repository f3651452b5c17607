#pragma once
#include "db/database.h"

namespace shop::db {
// Creates the tables that do not exist yet; safe on every start.
void createSchema(Connection& c);
}
