#pragma once
// PostgreSQL connections through libpq. The connection text is a
// "postgresql://" address or "key=value" words as libpq takes them; a
// password may come from PGPASSWORD or a password file (PGPASSFILE,
// ~/.pgpass) instead of the address.
#include <memory>
#include <string>

#include "sql.h"

namespace wz::server::sql {

std::unique_ptr<Connection> OpenPostgres(const std::string& conninfo);

// The address with any password in it replaced by "***", for the log.
std::string RedactPassword(const std::string& conninfo);

}  // namespace wz::server::sql
