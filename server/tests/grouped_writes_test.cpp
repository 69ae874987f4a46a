// SQLite's writes committed in groups: each write of a group stands or falls
// alone, and nobody hears of a write before its group is on the disk.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "backends.h"
#include "sqlite_db.h"
#include "storage.h"

namespace wz::server::test {
namespace {

using sql::Connection;

TEST(ThreadedGroupedWritesTest, EachWriteOfAGroupStandsAloneAndIsStoredBeforeItsCallerReturns) {
  TempFolder folder;
  const std::string path = folder.path() + "/grouped.db";
  auto pool = OpenDatabase("sqlite:" + path, 8, true);
  pool->Transact(true, [](Connection& c) { c.Exec("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT NOT NULL)"); });

  // The first write keeps its group open until the others all wait, so they
  // go together into the next group.
  constexpr int kOthers = 6;
  std::atomic<bool> writing{false};
  std::thread first([&] {
    pool->Transact(true, [&](Connection& c) {
      c.Exec("INSERT INTO t VALUES (0, 'first')");
      writing = true;
      while (pool->queuedWrites() < size_t(kOthers)) std::this_thread::yield();
    });
  });
  while (!writing) std::this_thread::yield();

  enum class Outcome { Stored, Thrown, Refused, Failed };
  std::map<int, Outcome> outcome;
  std::map<int, bool> seenOnReturn;
  std::set<std::thread::id> writers;
  std::mutex mutex;
  std::vector<std::thread> others;
  for (int k = 1; k <= kOthers; ++k)
    others.emplace_back([&, k] {
      Outcome o = Outcome::Stored;
      try {
        pool->Transact(true, [&](Connection& c) {
          {
            std::lock_guard lock(mutex);
            writers.insert(std::this_thread::get_id());
          }
          if (k == 4) {
            c.Exec("INSERT INTO t VALUES (0, 'same key')");  // refused by the database
          } else {
            c.Exec("INSERT INTO t VALUES ($1, 'mine')", {int64_t(k)});
            if (k == 3) throw std::runtime_error("refused by the caller after its insert");
          }
        });
      } catch (const sql::Error& e) {
        o = e.kind() == sql::Error::Kind::Constraint ? Outcome::Refused : Outcome::Failed;
      } catch (const std::runtime_error&) {
        o = Outcome::Thrown;
      }
      // Once told, the write is in the file for any other connection.
      auto other = sql::OpenSqlite(path, true);
      bool seen = !other->Exec("SELECT 1 FROM t WHERE k = $1 AND v = 'mine'", {int64_t(k)}).rows.empty();
      std::lock_guard lock(mutex);
      outcome[k] = o;
      seenOnReturn[k] = seen;
    });
  first.join();
  for (auto& t : others) t.join();

  EXPECT_EQ(writers.size(), 1u) << "the waiting writes were not written as one group";
  for (int k = 1; k <= kOthers; ++k) {
    Outcome want = k == 3 ? Outcome::Thrown : k == 4 ? Outcome::Refused : Outcome::Stored;
    EXPECT_EQ(outcome[k], want) << "write " << k;
    EXPECT_EQ(seenOnReturn[k], want == Outcome::Stored) << "write " << k;
  }
  auto rows = pool->Transact(false, [](Connection& c) { return c.Exec("SELECT k, v FROM t ORDER BY k").rows; });
  std::vector<std::pair<int64_t, std::string>> stored;
  for (auto& r : rows) stored.emplace_back(sql::AsInt(r[0]), sql::AsText(r[1]));
  std::vector<std::pair<int64_t, std::string>> want = {{0, "first"}, {1, "mine"}, {2, "mine"}, {5, "mine"}, {6, "mine"}};
  EXPECT_EQ(stored, want);
}

}  // namespace
}  // namespace wz::server::test
