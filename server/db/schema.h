#pragma once
// The shop's schema and its versions: the steps from an empty database to the
// current tables, each applied once, in order (the steps are listed in schema.cpp).
#include "db/database.h"

namespace shop::db {

// The database's schema is newer than this program knows: it was upgraded by a newer
// build, whose tables this one may misread.
struct SchemaTooNew : DbError {
    using DbError::DbError;
};

// The version this program's schema reaches.
int latestSchemaVersion();
// The version of `c`'s database; 0 for an empty one or one made before versions were kept.
int schemaVersion(Connection& c);
// Applies the steps `c`'s database lacks, all in one transaction, and returns the version
// it had. Throws SchemaTooNew (changing nothing) for a newer schema, DbError when a step fails.
int migrate(Connection& c);

}  // namespace shop::db
