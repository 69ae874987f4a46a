/*
 * Gives a test an empty database and opens the storage on it. WOBBLE_OPEN_BACKEND asks a backend
 * object for an address and turns a failure into a skip or a failed test, and OpenStorage then
 * connects, migrates and registers the boards. The backend object must outlive the storage,
 * because the SQLite one deletes its folder when destroyed.
 */
#pragma once
// The two databases the same tests run against: a fresh SQLite file, or a
// fresh database in the test program's throwaway PostgreSQL cluster.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "pg_cluster.h"
#include "storage.h"

namespace wz::server::test {

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/wobble-server-test-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("no temporary folder");
    path_ = tmpl;
  }
  ~TempFolder() {
    // With an error code remove_all reports a failed removal without throwing, which in a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same folder when it is destroyed.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct SqliteBackend {
  static constexpr const char* kName = "Sqlite";
  TempFolder folder;
  std::string Address() { return "sqlite:" + folder.path() + "/server.db"; }
};

struct PostgresBackend {
  static constexpr const char* kName = "Postgres";
  // Throws when the cluster cannot start. AddressOrReason turns that into text.
  std::string Address() { return testing::PgCluster::Shared().NewDatabase(); }
};

struct BackendNames {
  template <class T>
  static std::string GetName(int) {
    return T::kName;
  }
};

using Backends = ::testing::Types<SqliteBackend, PostgresBackend>;

// The database's address for a test, or a skip/failure that says why there
// is none. PostgreSQL missing fails the test unless WOBBLE_SKIP_POSTGRES=1.
template <class B>
std::string AddressOrReason(B& backend, std::string& reason) {
  try {
    return backend.Address();
  } catch (const std::exception& e) {
    reason = e.what();
    return {};
  }
}

// A macro, because GTEST_SKIP and FAIL return from the function they stand in, which must return
// void. The wish to skip is checked first, so no cluster is started for it.
#define WOBBLE_OPEN_BACKEND(backend, address)                                                            \
  do {                                                                                                   \
    std::string reason_;                                                                                 \
    if (std::string(std::decay_t<decltype(backend)>::kName) == "Postgres" &&                              \
        ::wz::server::testing::PgCluster::SkipWanted())                                                  \
      GTEST_SKIP() << "WOBBLE_SKIP_POSTGRES is set";                                                     \
    address = ::wz::server::test::AddressOrReason(backend, reason_);                                     \
    if (address.empty()) FAIL() << "no " << std::decay_t<decltype(backend)>::kName << " database: " << reason_; \
  } while (0)

inline std::unique_ptr<Storage> OpenStorage(const std::string& address, const std::vector<std::string>& boards,
                                            size_t connections = 8) {
  auto s = std::make_unique<Storage>(OpenDatabase(address, connections, false));
  s->Migrate();
  s->RegisterLeaderboards(boards);
  return s;
}

}  // namespace wz::server::test
