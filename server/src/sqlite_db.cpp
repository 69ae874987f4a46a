#include "sqlite_db.h"

#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <unordered_map>

namespace wz::server::sql {
namespace {

class SqliteConnection : public Connection {
 public:
  SqliteConnection(const std::string& path, bool synchronousFull) {
    if (path != ":memory:") {
      std::error_code ec;
      auto folder = std::filesystem::path(path).parent_path();
      // An error here is ignored, because the open below then fails and reports it.
      if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    }
    // NOMUTEX turns off SQLite's own locking of the handle, so only one thread at a time may use a
    // connection, which a Pool lease provides.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      // A failed open can still leave a handle to close, and its message must be copied first.
      sqlite3_close(db_);
      db_ = nullptr;
      throw Error(Error::Kind::Unavailable, "cannot open the SQLite file: " + why);
    }
    sqlite3_busy_timeout(db_, 10000);
    sqlite3_extended_result_codes(db_, 1);
    if (path != ":memory:") Exec("PRAGMA journal_mode=WAL");
    Exec(synchronousFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
  }
  ~SqliteConnection() override {
    // sqlite3_close refuses while statements are unfinalized, so they go first.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  Dialect dialect() const override { return Dialect::Sqlite; }
  bool broken() const override { return false; }

  Result Exec(std::string_view sql, const std::vector<Value>& params = {}) override {
    sqlite3_stmt* stmt = Prepare(sql);
    sqlite3_reset(stmt);
    // A cached statement keeps its old bindings; once cleared, a parameter not passed is null
    // rather than the last call's value.
    sqlite3_clear_bindings(stmt);
    for (size_t i = 0; i < params.size(); ++i) Bind(stmt, int(i) + 1, params[i]);
    Result out;
    int columns = sqlite3_column_count(stmt);
    for (;;) {
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW) {
        Row row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c) row.push_back(Column(stmt, c));
        out.rows.push_back(std::move(row));
      } else if (rc == SQLITE_DONE) {
        break;
      } else {
        // Ends the failed statement before Fail throws, so it does not stay active in the cache.
        sqlite3_reset(stmt);
        Fail(rc);
      }
    }
    sqlite3_reset(stmt);
    // Has meaning after an INSERT, UPDATE or DELETE; after other statements SQLite still reports
    // the previous count.
    out.affected = sqlite3_changes64(db_);
    return out;
  }

  void Begin(bool write) override { Exec(write ? "BEGIN IMMEDIATE" : "BEGIN", {}); }
  void Commit() override { Exec("COMMIT", {}); }
  void Rollback() noexcept override {
    // After some errors SQLite has already ended the transaction, and a second ROLLBACK would
    // fail. The plain sqlite3_exec below does not throw, as noexcept demands.
    if (sqlite3_get_autocommit(db_)) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

 private:
  sqlite3_stmt* Prepare(std::string_view sql) {
    std::string key(sql);
    if (auto it = statements_.find(key); it != statements_.end()) return it->second;
    std::string text = ToSqliteParameters(sql);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, text.c_str(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) Fail(rc);
    statements_.emplace(std::move(key), stmt);
    return stmt;
  }

  // SQLITE_TRANSIENT copies text and blobs, as the cached statement outlives the caller's values.
  void Bind(sqlite3_stmt* stmt, int i, const Value& v) {
    int rc = SQLITE_OK;
    if (auto* n = std::get_if<int64_t>(&v))
      rc = sqlite3_bind_int64(stmt, i, *n);
    else if (auto* d = std::get_if<double>(&v))
      rc = sqlite3_bind_double(stmt, i, *d);
    else if (auto* s = std::get_if<std::string>(&v))
      rc = sqlite3_bind_text64(stmt, i, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else if (auto* b = std::get_if<Blob>(&v))
      rc = sqlite3_bind_blob64(stmt, i, b->bytes.data(), b->bytes.size(), SQLITE_TRANSIENT);
    else
      rc = sqlite3_bind_null(stmt, i);
    if (rc != SQLITE_OK) Fail(rc);
  }

  static Value Column(sqlite3_stmt* stmt, int c) {
    switch (sqlite3_column_type(stmt, c)) {
      case SQLITE_INTEGER:
        return int64_t(sqlite3_column_int64(stmt, c));
      case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, c);
      case SQLITE_TEXT:
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                           size_t(sqlite3_column_bytes(stmt, c)));
      case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(stmt, c);
        return Blob{std::string(static_cast<const char*>(p), size_t(sqlite3_column_bytes(stmt, c)))};
      }
      default:
        return std::monostate{};
    }
  }

  [[noreturn]] void Fail(int rc) {
    std::string what = std::string("SQLite: ") + sqlite3_errmsg(db_);
    // Extended codes keep the basic one in the low byte: a unique violation, 2067, gives 2067 &
    // 0xff = 19, SQLITE_CONSTRAINT.
    switch (rc & 0xff) {
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        throw Error(Error::Kind::Retry, what);
      case SQLITE_CONSTRAINT:
        throw Error(Error::Kind::Constraint, what);
      case SQLITE_CANTOPEN:
      case SQLITE_IOERR:
      case SQLITE_FULL:
        throw Error(Error::Kind::Unavailable, what);
      default:
        throw Error(Error::Kind::Other, what);
    }
  }

  sqlite3* db_ = nullptr;
  // Keyed by the caller's text, before "$1" is rewritten, so a hit skips the rewrite; each
  // distinct text adds an entry that stays.
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<Connection> OpenSqlite(const std::string& path, bool synchronousFull) {
  // SQLite counts every allocation of every connection under one lock of the
  // process unless told not to; with a connection per worker, that lock is
  // what the workers wait on. Only possible before SQLite starts.
  static std::once_flag configured;
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  return std::make_unique<SqliteConnection>(path, synchronousFull);
}

}  // namespace wz::server::sql
