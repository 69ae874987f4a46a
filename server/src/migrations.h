#pragma once
// The database's schema, as numbered steps applied at start in order, each
// once: the steps done are kept in the table schema_migrations. Two servers
// starting at once on one database take turns (PostgreSQL: an advisory lock;
// SQLite: the write lock), so each step runs exactly once.
#include "sql.h"

namespace wz::server {

// Applies the steps the database lacks; returns how many it applied. Throws
// sql::Error, or std::runtime_error for a database newer than this server.
int Migrate(sql::Pool& pool);

// The number of the newest step this server knows.
int SchemaVersion();

}  // namespace wz::server
