#pragma once
// SQLite connections for the embedded default: one data file in WAL mode, so
// readers never wait for the writer; writers wait for each other up to a
// busy timeout.
#include <memory>
#include <string>

#include "sql.h"

namespace wz::server::sql {

// `path`: a file (made, with its folder, when missing) or ":memory:".
// `synchronousFull`: every commit waits for the disk (else it waits at WAL
// checkpoints only: a killed process loses nothing, a power cut may lose the
// last commits).
std::unique_ptr<Connection> OpenSqlite(const std::string& path, bool synchronousFull);

}  // namespace wz::server::sql
