#include "postgres_db.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <unordered_map>

namespace wz::server::sql {
namespace {

// Type oids of the results we read (pg_type.h).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

class PgResult {
 public:
  explicit PgResult(PGresult* r) : r_(r) {}
  ~PgResult() { PQclear(r_); }
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;
  PGresult* get() const { return r_; }

 private:
  PGresult* r_;
};

class PostgresConnection : public Connection {
 public:
  explicit PostgresConnection(const std::string& conninfo) {
    conn_ = PQconnectdb(conninfo.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
      PQfinish(conn_);
      conn_ = nullptr;
      while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
      throw Error(Error::Kind::Unavailable, "cannot connect to PostgreSQL: " + why);
    }
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // Every statement of ours runs in well under a millisecond; compiling one
    // (which PostgreSQL starts on a high cost estimate, as the board view's
    // bin sums get) takes tens of milliseconds.
    Simple("SET jit = off");
  }
  ~PostgresConnection() override { PQfinish(conn_); }

  Dialect dialect() const override { return Dialect::Postgres; }
  bool broken() const override { return broken_; }

  Result Exec(std::string_view sql, const std::vector<Value>& params = {}) override {
    const std::string& name = Prepare(sql);
    std::vector<std::string> text(params.size());
    std::vector<const char*> values(params.size());
    std::vector<int> lengths(params.size()), formats(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      if (IsNull(v)) {
        values[i] = nullptr;
        continue;
      }
      if (auto* b = std::get_if<Blob>(&v)) {
        values[i] = b->bytes.data();
        lengths[i] = int(b->bytes.size());
        formats[i] = 1;
        continue;
      }
      if (auto* d = std::get_if<double>(&v)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        text[i] = buf;
      } else if (auto* n = std::get_if<int64_t>(&v)) {
        text[i] = std::to_string(*n);
      } else {
        text[i] = std::get<std::string>(v);
      }
      values[i] = text[i].c_str();
      lengths[i] = int(text[i].size());
    }
    PgResult r(PQexecPrepared(conn_, name.c_str(), int(params.size()), values.data(), lengths.data(),
                              formats.data(), 0));
    Check(r.get());
    return Read(r.get());
  }

  void Begin(bool) override { Simple("BEGIN"); }
  void Commit() override { Simple("COMMIT"); }
  void Rollback() noexcept override {
    if (broken_ || PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
    PQclear(PQexec(conn_, "ROLLBACK"));
  }

 private:
  void Simple(const char* sql) {
    PgResult r(PQexec(conn_, sql));
    Check(r.get());
  }

  const std::string& Prepare(std::string_view sql) {
    std::string key(sql);
    if (auto it = prepared_.find(key); it != prepared_.end()) return it->second;
    std::string name = "s" + std::to_string(prepared_.size());
    PgResult r(PQprepare(conn_, name.c_str(), key.c_str(), 0, nullptr));
    Check(r.get());
    return prepared_.emplace(std::move(key), std::move(name)).first->second;
  }

  void Check(PGresult* r) {
    ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return;
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    std::string code = state ? state : "";
    std::string what = "PostgreSQL: ";
    what += r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
    while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.pop_back();
    if (PQstatus(conn_) != CONNECTION_OK || code.rfind("08", 0) == 0 || code.rfind("57P", 0) == 0 ||
        code == "53300" || code.empty()) {
      // The server went away (restart, shutdown, too many connections): this
      // connection is done; the pool opens a new one next time.
      broken_ = true;
      throw Error(Error::Kind::Unavailable, what);
    }
    if (code == "40001" || code == "40P01") throw Error(Error::Kind::Retry, what);
    if (code.rfind("23", 0) == 0) throw Error(Error::Kind::Constraint, what);
    throw Error(Error::Kind::Other, what);
  }

  static Result Read(PGresult* r) {
    Result out;
    const char* affected = PQcmdTuples(r);
    if (affected && *affected) out.affected = std::strtoll(affected, nullptr, 10);
    int rows = PQntuples(r), cols = PQnfields(r);
    out.rows.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) {
      Row row;
      row.reserve(size_t(cols));
      for (int c = 0; c < cols; ++c) {
        if (PQgetisnull(r, i, c)) {
          row.emplace_back(std::monostate{});
          continue;
        }
        const char* v = PQgetvalue(r, i, c);
        int len = PQgetlength(r, i, c);
        switch (PQftype(r, c)) {
          case kBool:
            row.emplace_back(int64_t(v[0] == 't'));
            break;
          case kInt2:
          case kInt4:
          case kInt8:
            row.emplace_back(int64_t(std::strtoll(v, nullptr, 10)));
            break;
          case kNumeric: {
            // SUM of bigints; whole numbers in practice.
            if (std::strchr(v, '.'))
              row.emplace_back(std::strtod(v, nullptr));
            else
              row.emplace_back(int64_t(std::strtoll(v, nullptr, 10)));
            break;
          }
          case kFloat4:
          case kFloat8:
            row.emplace_back(std::strtod(v, nullptr));
            break;
          case kBytea: {
            size_t n = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
            row.emplace_back(Blob{std::string(reinterpret_cast<char*>(bytes), n)});
            PQfreemem(bytes);
            break;
          }
          default:
            row.emplace_back(std::string(v, size_t(len)));
        }
      }
      out.rows.push_back(std::move(row));
    }
    return out;
  }

  PGconn* conn_ = nullptr;
  bool broken_ = false;
  std::unordered_map<std::string, std::string> prepared_;
};

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const std::string& conninfo) {
  return std::make_unique<PostgresConnection>(conninfo);
}

std::string RedactPassword(const std::string& conninfo) {
  std::string out = conninfo;
  // postgresql://user:secret@host/db
  if (size_t scheme = out.find("://"); scheme != std::string::npos) {
    size_t start = scheme + 3, at = out.find('@', start), slash = out.find('/', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      size_t colon = out.find(':', start);
      if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
  }
  // ?password=secret&... and password = secret / password='se cret'
  for (size_t at = out.find("password"); at != std::string::npos; at = out.find("password", at + 1)) {
    size_t v = at + 8;
    while (v < out.size() && out[v] == ' ') ++v;
    if (v >= out.size() || out[v] != '=') continue;
    ++v;
    while (v < out.size() && out[v] == ' ') ++v;
    size_t end = v;
    if (end < out.size() && out[end] == '\'') {
      for (++end; end < out.size() && out[end] != '\''; ++end)
        if (out[end] == '\\') ++end;
      end = std::min(out.size(), end + 1);
    } else {
      while (end < out.size() && out[end] != ' ' && out[end] != '&') ++end;
    }
    out.replace(v, end - v, "***");
  }
  return out;
}

}  // namespace wz::server::sql
