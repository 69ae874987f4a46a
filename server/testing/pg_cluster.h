#pragma once
// A throwaway PostgreSQL cluster for tests and benchmarks: initdb into a
// temporary folder, the server listening only on a unix socket in that
// folder (no TCP port at all), removed with the object. Run as the user
// "nobody" when we are root (PostgreSQL refuses to run as root, and CI runs
// as root). The binaries come from WOBBLE_PG_BIN, else the newest
// /usr/lib/postgresql/<version>/bin.
#include <string>
#include <sys/types.h>

namespace wz::server::testing {

class PgCluster {
 public:
  struct Options {
    bool durable = false;  // fsync as a real deployment does (benchmarks); tests need none
    int maxConnections = 300;
  };
  // Throws std::runtime_error saying what is missing or what went wrong.
  explicit PgCluster(Options options);
  PgCluster() : PgCluster(Options{}) {}
  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  // libpq words for database `db` of this cluster.
  std::string Conninfo(const std::string& db = "postgres") const;
  // A new, empty database; returns its libpq words.
  std::string NewDatabase();

  // Fast shutdown (running transactions are rolled back), and start again on
  // the same data.
  void Stop();
  void Start();
  bool running() const { return pid_ > 0; }
  const std::string& folder() const { return folder_; }

  // One cluster for the whole test program, started on first use; throws
  // the reason when it cannot start (then again on every call).
  static PgCluster& Shared();
  // A developer without PostgreSQL may set WOBBLE_SKIP_POSTGRES=1 to skip
  // those tests; otherwise they fail with the reason.
  static bool SkipWanted();

 private:
  Options options_;
  std::string bin_, folder_;
  pid_t pid_ = -1;
  int databases_ = 0;
};

}  // namespace wz::server::testing
