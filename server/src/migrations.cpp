#include "migrations.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace wz::server {
namespace {

struct Step {
  int number;
  const char* what;
  std::vector<const char*> postgres;
  std::vector<const char*> sqlite;
};

// Append new steps at the end; never change one that has shipped.
const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      {1,
       "accounts, devices, sessions, link codes, saved games, leaderboards, achievements",
       {
           "CREATE TABLE accounts (id BIGSERIAL PRIMARY KEY, display_name TEXT, created_at BIGINT NOT NULL)",
           "CREATE TABLE devices (device_id TEXT PRIMARY KEY,"
           " account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
           " salt BYTEA NOT NULL, secret_hash BYTEA NOT NULL, created_at BIGINT NOT NULL)",
           "CREATE INDEX devices_account ON devices(account_id)",
           "CREATE TABLE sessions (token_hash BYTEA PRIMARY KEY,"
           " account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
           " device_id TEXT NOT NULL, expires_at BIGINT NOT NULL)",
           "CREATE INDEX sessions_device ON sessions(device_id, expires_at)",
           "CREATE INDEX sessions_expiry ON sessions(expires_at)",
           "CREATE TABLE link_codes (code_hash BYTEA PRIMARY KEY,"
           " account_id BIGINT NOT NULL UNIQUE REFERENCES accounts(id) ON DELETE CASCADE,"
           " expires_at BIGINT NOT NULL)",
           "CREATE TABLE saved_games (account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
           " name TEXT NOT NULL, version BIGINT NOT NULL, played_time_ms BIGINT NOT NULL,"
           " description TEXT NOT NULL, modified_at BIGINT NOT NULL, data BYTEA NOT NULL,"
           " request_id TEXT NOT NULL, PRIMARY KEY (account_id, name))",
           // The bundle is encrypted text: trying to compress it is wasted work.
           "ALTER TABLE saved_games ALTER COLUMN data SET STORAGE EXTERNAL",
           "CREATE TABLE leaderboards (id SERIAL PRIMARY KEY, name TEXT NOT NULL UNIQUE)",
           "CREATE TABLE scores (board INTEGER NOT NULL REFERENCES leaderboards(id),"
           " account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
           " score BIGINT NOT NULL, tiebreak BIGINT NOT NULL, PRIMARY KEY (board, account_id))",
           "CREATE INDEX scores_order ON scores(board, score, tiebreak, account_id)",
           "CREATE TABLE score_bins (board INTEGER NOT NULL, level SMALLINT NOT NULL, bin BIGINT NOT NULL,"
           " n BIGINT NOT NULL, PRIMARY KEY (board, level, bin))",
           "CREATE TABLE achievements (account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
           " achievement TEXT NOT NULL, progress DOUBLE PRECISION NOT NULL, unlocked_at BIGINT,"
           " updated_at BIGINT NOT NULL, PRIMARY KEY (account_id, achievement))",
       },
       {
           "CREATE TABLE accounts (id INTEGER PRIMARY KEY, display_name TEXT, created_at INTEGER NOT NULL)",
           "CREATE TABLE devices (device_id TEXT PRIMARY KEY,"
           " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
           " salt BLOB NOT NULL, secret_hash BLOB NOT NULL, created_at INTEGER NOT NULL) WITHOUT ROWID",
           "CREATE INDEX devices_account ON devices(account_id)",
           "CREATE TABLE sessions (token_hash BLOB PRIMARY KEY,"
           " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
           " device_id TEXT NOT NULL, expires_at INTEGER NOT NULL) WITHOUT ROWID",
           "CREATE INDEX sessions_device ON sessions(device_id, expires_at)",
           "CREATE INDEX sessions_expiry ON sessions(expires_at)",
           "CREATE TABLE link_codes (code_hash BLOB PRIMARY KEY,"
           " account_id INTEGER NOT NULL UNIQUE REFERENCES accounts(id) ON DELETE CASCADE,"
           " expires_at INTEGER NOT NULL) WITHOUT ROWID",
           "CREATE TABLE saved_games (account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
           " name TEXT NOT NULL, version INTEGER NOT NULL, played_time_ms INTEGER NOT NULL,"
           " description TEXT NOT NULL, modified_at INTEGER NOT NULL, data BLOB NOT NULL,"
           " request_id TEXT NOT NULL, PRIMARY KEY (account_id, name))",
           "CREATE TABLE leaderboards (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)",
           "CREATE TABLE scores (board INTEGER NOT NULL REFERENCES leaderboards(id),"
           " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
           " score INTEGER NOT NULL, tiebreak INTEGER NOT NULL, PRIMARY KEY (board, account_id)) WITHOUT ROWID",
           "CREATE INDEX scores_order ON scores(board, score, tiebreak, account_id)",
           "CREATE TABLE score_bins (board INTEGER NOT NULL, level INTEGER NOT NULL, bin INTEGER NOT NULL,"
           " n INTEGER NOT NULL, PRIMARY KEY (board, level, bin)) WITHOUT ROWID",
           "CREATE TABLE achievements (account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
           " achievement TEXT NOT NULL, progress REAL NOT NULL, unlocked_at INTEGER,"
           " updated_at INTEGER NOT NULL, PRIMARY KEY (account_id, achievement)) WITHOUT ROWID",
       }},
  };
  return steps;
}

constexpr const char* kTable =
    "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)";

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int ApplyMissing(sql::Pool& pool) {
  int applied = 0;
  for (const Step& step : Steps()) {
    bool done = pool.Transact(true, [&](sql::Connection& c) {
      c.Exec(kTable);
      auto have = c.Exec("SELECT COUNT(*) FROM schema_migrations WHERE version = $1", {int64_t(step.number)});
      if (sql::AsInt(have.rows.at(0).at(0)) > 0) return false;
      for (const char* s : c.dialect() == sql::Dialect::Postgres ? step.postgres : step.sqlite) c.Exec(s);
      c.Exec("INSERT INTO schema_migrations (version, applied_at) VALUES ($1, $2)",
             {int64_t(step.number), NowMs()});
      return true;
    });
    applied += done;
  }
  return applied;
}

}  // namespace

int SchemaVersion() { return Steps().back().number; }

int Migrate(sql::Pool& pool) {
  int applied = 0;
  if (pool.dialect() == sql::Dialect::Postgres) {
    // A session lock, held on one connection while the steps run on others.
    // The key is this server's own number for "schema changes".
    constexpr int64_t kLockKey = 0x776f62626c65;
    sql::Pool::Lease lock = pool.Acquire();
    lock->Exec("SELECT pg_advisory_lock($1)", {kLockKey});
    try {
      applied = ApplyMissing(pool);
    } catch (...) {
      if (!lock->broken()) lock->Exec("SELECT pg_advisory_unlock($1)", {kLockKey});
      throw;
    }
    lock->Exec("SELECT pg_advisory_unlock($1)", {kLockKey});
  } else {
    applied = ApplyMissing(pool);
  }
  int64_t newest = pool.Transact(false, [](sql::Connection& c) {
    return sql::AsInt(c.Exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").rows.at(0).at(0));
  });
  if (newest > SchemaVersion())
    throw std::runtime_error("the database's schema (step " + std::to_string(newest) +
                             ") is newer than this server knows (" + std::to_string(SchemaVersion()) + ")");
  return applied;
}

}  // namespace wz::server
