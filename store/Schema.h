// The store's schema, its version and its migrations.
//
// schema_version holds a row for every version applied, with the program's mark; a database
// with tables but no such table (or another program's) is not a store. Migrations run on open,
// all in one transaction, taking turns between processes; a schema newer than this program
// knows is refused before anything is written.
#pragma once

#include "store/SqlEngine.h"

namespace store {

constexpr int kSchemaVersion = 1;

// Makes (a new, empty database) or brings up to date the schema; returns the version in force.
// StoreError NotAStore, NewerSchema, or what the database failed with.
int OpenSchema(SqlEngine& engine);

} // namespace store
