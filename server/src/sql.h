#pragma once
// The little the storage needs from a SQL database, the same over SQLite and
// PostgreSQL: statements with numbered parameters ($1, $2, ...), rows of
// values, transactions, and errors sorted by what the caller can do about
// them. Statements are our own text; outside input only ever travels as a
// parameter.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace wz::server::sql {

// Bytes, kept apart from text so each backend binds them as a blob.
struct Blob {
  std::string bytes;
  bool operator==(const Blob&) const = default;
};

using Value = std::variant<std::monostate, int64_t, double, std::string, Blob>;
using Row = std::vector<Value>;

struct Result {
  std::vector<Row> rows;
  int64_t affected = 0;  // rows changed by an INSERT, UPDATE or DELETE
};

bool IsNull(const Value& v);
int64_t AsInt(const Value& v);
double AsDouble(const Value& v);
std::string AsText(const Value& v);
std::string AsBytes(const Value& v);  // a blob's bytes (text is taken as bytes too)

class Error : public std::runtime_error {
 public:
  enum class Kind {
    Unavailable,  // the database cannot be reached (down, restarting, refused)
    Retry,        // the transaction lost a race (deadlock, serialisation, busy): run it again
    Constraint,   // a unique or foreign key was violated
    Other,
  };
  Error(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

enum class Dialect { Sqlite, Postgres };

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Dialect dialect() const = 0;
  virtual Result Exec(std::string_view sql, const std::vector<Value>& params = {}) = 0;
  // `write`: the transaction will write (SQLite takes the write lock at once,
  // so two writers never deadlock on an upgrade).
  virtual void Begin(bool write) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() noexcept = 0;
  // After an Unavailable error the connection is dropped, not reused.
  virtual bool broken() const = 0;
};

using ConnectionFactory = std::function<std::unique_ptr<Connection>()>;

// A fixed number of connections shared by the server's threads. A broken
// connection is thrown away when it comes back and a new one is opened on the
// next lease, so a restarted database is picked up again by itself.
class Pool {
 public:
  Pool(Dialect dialect, ConnectionFactory factory, size_t size);
  Dialect dialect() const { return dialect_; }

  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Connection> c) : pool_(&pool), c_(std::move(c)) {}
    Lease(Lease&& o) noexcept : pool_(std::exchange(o.pool_, nullptr)), c_(std::move(o.c_)) {}
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Connection* operator->() const { return c_.get(); }
    Connection& operator*() const { return *c_; }

   private:
    Pool* pool_;
    std::unique_ptr<Connection> c_;
  };
  // Waits for a free slot; opens a connection when the slot has none (which
  // throws Error::Unavailable when the database is down).
  Lease Acquire();

  // Runs `work` in a transaction and commits it, running it again (up to a
  // few times) when it lost a race. `work` may throw to roll back. Reads
  // (`write` false) run their statements one by one without a transaction,
  // which saves two round trips to PostgreSQL.
  //
  // SQLite has one writer at a time and each commit waits for the disk, so
  // this server's writes are committed in groups: the writes that arrive
  // while one group is being written go together into the next transaction,
  // each inside a savepoint of its own (a write that fails is rolled back
  // alone), and the group is made durable by one wait for the disk. No
  // caller returns before its group is committed. PostgreSQL groups the
  // disk waits of concurrent commits by itself.
  template <class F>
  auto Transact(bool write, F&& work) -> decltype(work(std::declval<Connection&>())) {
    using R = decltype(work(std::declval<Connection&>()));
    for (int attempt = 1;; ++attempt) {
      try {
        if (!write) {
          Lease c = Acquire();
          return work(*c);
        }
        if (dialect_ == Dialect::Sqlite) return Grouped<R>(work);
        return Alone<R>(work);
      } catch (const Error& e) {
        if (e.kind() != Error::Kind::Retry || attempt >= kAttempts) throw;
      }
    }
  }

  // Writes waiting for the group being written to finish.
  size_t queuedWrites() {
    std::lock_guard lock(groupMutex_);
    return queued_.size();
  }

  // A write of one statement, which is a transaction by itself: PostgreSQL
  // runs it without BEGIN and COMMIT (two round trips fewer); SQLite writes
  // it with the rest of its group. A lost race is thrown to the caller.
  template <class F>
  auto WriteStatement(F&& work) -> decltype(work(std::declval<Connection&>())) {
    using R = decltype(work(std::declval<Connection&>()));
    if (dialect_ == Dialect::Sqlite) return Grouped<R>(work);
    Lease c = Acquire();
    return work(*c);
  }

 private:
  friend class Lease;
  static constexpr int kAttempts = 8;
  // The most writes committed together.
  static constexpr size_t kMaxGroup = 256;
  void Return(std::unique_ptr<Connection> c);

  template <class R, class F>
  R Alone(F& work) {
    Lease c = Acquire();
    try {
      c->Begin(true);
      if constexpr (std::is_void_v<R>) {
        work(*c);
        c->Commit();
      } else {
        R out = work(*c);
        c->Commit();
        return out;
      }
    } catch (...) {
      if (!c->broken()) c->Rollback();
      throw;
    }
  }

  template <class R, class F>
  R Grouped(F& work) {
    if constexpr (std::is_void_v<R>) {
      InGroup([&](Connection& c) { work(c); });
    } else {
      std::optional<R> out;
      InGroup([&](Connection& c) { out.emplace(work(c)); });
      return std::move(*out);
    }
  }

  struct GroupedWrite {
    const std::function<void(Connection&)>* run;
    std::exception_ptr error;
    bool done = false;
  };
  // Queues `run` and returns once its group is committed (or throws what
  // failed it: its own error, or the group's).
  void InGroup(const std::function<void(Connection&)>& run);
  void WriteGroup(const std::vector<GroupedWrite*>& group);

  ConnectionFactory factory_;
  Dialect dialect_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  size_t free_slots_;  // slots not leased (with or without an open connection)

  std::mutex groupMutex_;
  std::condition_variable groupDone_;
  std::vector<GroupedWrite*> queued_;
  bool writing_ = false;  // a thread is writing a group
};

// "$1" as SQLite's "?1"; statements are our own text, with no "$" in literals.
std::string ToSqliteParameters(std::string_view sql);

}  // namespace wz::server::sql
