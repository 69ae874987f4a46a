// Several servers and many clients at once: optimistic concurrency on one
// PostgreSQL database, schema steps run once by servers starting together,
// ranks kept exact under concurrent reports, and a graceful stop.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <future>
#include <random>
#include <set>
#include <thread>

#include "migrations.h"
#include "server_fixture.h"
#include "sqlite_db.h"

namespace wz::server::test {
namespace {

using nlohmann::json;

// Raises the three limits to a million, so many requests from one account and one loopback address
// are not turned away. The commit race below counts any answer but 200 and 409 as a failure, and
// that would include a refusal for calling too often.
Config Generous() {
  Config c = TestConfig();
  c.perAccount = {1e6, 1e6};
  c.perAddress = {1e6, 1e6};
  c.signInPerAddress = {1e6, 1e6};
  return c;
}

TEST(ThreadedServerTest, TwoServersOnOnePostgresServeOneAccountWithoutLosingACommit) {
  PostgresBackend backend;
  std::string address;
  WOBBLE_OPEN_BACKEND(backend, address);
  auto storageA = OpenStorage(address, {"board"}, 6);
  auto storageB = OpenStorage(address, {"board"}, 6);
  RunningServer a(*storageA, Generous()), b(*storageB, Generous());
  Device phone("device-phone-0123456789", "secret-phone-0123456789abcdefghijklmnop");
  // The sign-in goes through server a alone, yet half the clients show the same token to server b,
  // so b has to recognise it from the shared database.
  ASSERT_EQ(a.SignIn(phone).status, 200);

  // Eight clients, half on each server, each committing by the rule: read,
  // commit on the version read, and on a conflict read again.
  const int clients = 8, each = 12;
  // Guards only the multiset; the two counters are atomic and are changed without the lock.
  std::mutex mutex;
  std::multiset<int64_t> versions;
  std::atomic<int> conflicts{0}, failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < clients; ++t)
    threads.emplace_back([&, t] {
      RunningServer& s = t % 2 ? b : a;
      for (int i = 0; i < each; ++i) {
        // The id is unique to one client and round, such as "request-3-7", and stays the same
        // across that round's retries. It is also passed as the save's data.
        std::string id = "request-" + std::to_string(t) + "-" + std::to_string(i);
        Answer open = s.Call("GET", "/v1/saves/default_save_jelly", "", phone.token);
        int64_t base = open.body.value("version", int64_t(-1));
        // The bound keeps a round from retrying for ever. A client that runs out of attempts adds
        // neither a version nor a failure, so it is the count of versions after the join that
        // exposes it.
        for (int attempt = 0; attempt < 200; ++attempt) {
          Answer c = s.Call("PUT", "/v1/saves/default_save_jelly", CommitBody(base, id, 1000, id), phone.token);
          if (c.status == 200) {
            // Built on the version it named: a stale commit never lands.
            EXPECT_EQ(c.body["version"], base + 1);
            std::lock_guard lock(mutex);
            versions.insert(c.body["version"].get<int64_t>());
            break;
          }
          if (c.status != 409) {
            ++failures;
            break;
          }
          ++conflicts;
          // The conflict answer carries the current version, so a retry takes its new base from
          // there and needs no second GET.
          base = c.body["current"]["version"];
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  // Every commit made exactly one version, and no two got the same one.
  ASSERT_EQ(versions.size(), size_t(clients * each));
  // With 8 clients of 12 rounds there must be 96 versions, all different, the highest being 96.
  // Counted from 1, that leaves no gap and no version given twice.
  EXPECT_EQ(std::set<int64_t>(versions.begin(), versions.end()).size(), versions.size());
  EXPECT_EQ(*versions.rbegin(), clients * each);
  EXPECT_EQ(b.Call("GET", "/v1/saves/default_save_jelly", "", phone.token).body["version"], clients * each);
  // Without a single 409 the commits would have followed one another neatly, and the checks above
  // would say nothing about racing.
  EXPECT_GT(conflicts, 0) << "the clients never raced";
}

TEST(ThreadedServerTest, ServersStartingTogetherApplyEachSchemaStepOnce) {
  PostgresBackend backend;
  std::string address;
  WOBBLE_OPEN_BACKEND(backend, address);
  std::atomic<int> applied{0}, errors{0};
  std::vector<std::thread> servers;
  for (int i = 0; i < 4; ++i)
    servers.emplace_back([&] {
      try {
        Storage s(OpenDatabase(address, 2, false));
        // Migrate returns how many steps this server applied, and the four results are summed. One
        // server may do all the steps and the others none, or they may share them, but a step run
        // twice would push the sum above SchemaVersion().
        applied += s.Migrate();
      } catch (const std::exception&) {
        // An exception that left the thread function would end the whole test program, so it is
        // counted here and checked after the join.
        ++errors;
      }
    });
  for (auto& t : servers) t.join();
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(applied, SchemaVersion());
  Storage s(OpenDatabase(address, 2, false));
  auto n = s.pool().Transact(false, [](sql::Connection& c) {
    return sql::AsInt(c.Exec("SELECT COUNT(*) FROM schema_migrations").rows.at(0).at(0));
  });
  EXPECT_EQ(n, SchemaVersion());
}

TEST(ThreadedServerTest, ConcurrentScoreReportsKeepRanksExact) {
  PostgresBackend backend;
  std::string address;
  WOBBLE_OPEN_BACKEND(backend, address);
  auto storage = OpenStorage(address, {"board"}, 8);
  std::vector<int64_t> ids;
  for (int i = 0; i < 64; ++i)
    ids.push_back(*storage->CreateAccount({"device-" + std::to_string(i) + "-abcdefghij", 0, "s", "h"}, 1));
  // One map for each thread, so the best scores are noted without a lock; they are merged only
  // after all threads have joined.
  std::vector<std::map<int64_t, int64_t>> bestOf(6);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      // The seed is the thread's number, so each thread reports the same scores in every run and
      // only the interleaving differs.
      std::mt19937 rng(t);
      for (int i = 0; i < 80; ++i) {
        int64_t id = ids[rng() % ids.size()];
        // About one report in four lands in 70000 to 70999 and the rest in 0 to 2999. Accounts
        // therefore jump between two distant ranges while other threads report for the same 64
        // ids.
        int64_t score = rng() % 4 == 0 ? 70000 + rng() % 1000 : rng() % 3000;
        storage->ReportScore("board", id, score, 1000 + i);
        bestOf[size_t(t)][id] = std::max(bestOf[size_t(t)][id], score);
      }
    });
  for (auto& t : threads) t.join();
  std::map<int64_t, int64_t> best;
  for (auto& m : bestOf)
    for (auto& [id, sc] : m) best[id] = std::max(best[id], sc);
  for (auto& [id, sc] : best) {
    // The expected rank is one more than the number of strictly better scores, so equal scores
    // share a rank: 90, 80, 80, 70 rank as 1, 2, 2, 4. Accounts that never reported are not in the
    // map and must not count in the total either.
    int64_t better = 0;
    for (auto& [o, osc] : best) better += osc > sc;
    BoardView v = storage->LoadBoard("board", id, 0, 0);
    ASSERT_TRUE(v.player);
    EXPECT_EQ(v.player->score, sc);
    EXPECT_EQ(v.player->rank, better + 1);
    EXPECT_EQ(v.total, int64_t(best.size()));
  }
}

TEST(ThreadedServerTest, AStopFinishesTheRequestUnderWayAndTakesNoNewOne) {
  TempFolder folder;
  std::string path = folder.path() + "/server.db";
  auto storage = OpenStorage("sqlite:" + path, {"board"}, 4);
  auto s = std::make_unique<RunningServer>(*storage, Generous());
  Device d("device-stop-0123456789", "secret-stop-0123456789abcdefghijklmnop");
  ASSERT_EQ(s->SignIn(d).status, 200);

  // Another writer holds the database, so the commit waits inside the server.
  auto other = sql::OpenSqlite(path, false);
  other->Begin(true);
  auto commit = std::async(std::launch::async, [&] {
    return s->Call("PUT", "/v1/saves/default_save_jelly", CommitBody(0, "request-stop", 7000, "kept"), d.token);
  });
  // This one deadline of ten seconds covers both this wait and the polling for a refused
  // connection below.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (s->http().inFlight() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(s->http().inFlight(), 1);

  uint16_t port = s->port();
  // Stop runs on its own thread because it is expected to block until the commit is answered, and
  // that commit cannot finish before this thread releases the database.
  auto stop = std::async(std::launch::async, [&] { s->http().Stop(); });
  // The listening socket closes at once; nothing new gets in.
  bool refused = false;
  while (!refused && std::chrono::steady_clock::now() < deadline) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    refused = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0;
    close(fd);
  }
  EXPECT_TRUE(refused);
  // A wait of zero only asks whether the future is ready. A timeout means Stop has not returned
  // while the commit is still held up.
  EXPECT_EQ(stop.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "stopped with a request under way";

  // Releasing the database lets the commit finish, which in turn lets Stop return; both futures
  // are collected only after this.
  other->Commit();
  Answer a = commit.get();
  stop.get();
  EXPECT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.body["version"], 1);
  // The server no longer takes requests, so the save is read straight from the storage.
  Save saved = storage->GetSave(storage->FindDevice(d.id)->accountId, "default_save_jelly", true);
  EXPECT_EQ(saved.data, "kept");
}

TEST(ThreadedServerTest, ReadsAreAnsweredWhileEveryWriterWaitsForTheDisk) {
  TempFolder folder;
  std::string path = folder.path() + "/server.db";
  auto storage = OpenStorage("sqlite:" + path, {"board"}, 4);
  Config config = Generous();
  // With a single writer and a single reader, the blocked commit occupies the whole writing side,
  // and the board request can only be answered by the separate reader.
  config.workers = 1;
  config.readWorkers = 1;
  RunningServer s(*storage, config);
  Device d("device-reads-0123456789", "secret-reads-0123456789abcdefghijklmnop");
  ASSERT_EQ(s.SignIn(d).status, 200);
  ASSERT_EQ(s.Call("PUT", "/v1/leaderboards/board/scores/me", R"({"score": 70})", d.token).status, 200);

  // The only writer waits: another connection holds the database.
  auto other = sql::OpenSqlite(path, false);
  other->Begin(true);
  auto commit = std::async(std::launch::async, [&] {
    return s.Call("PUT", "/v1/saves/default_save_jelly", CommitBody(0, "request-reads", 7000, "later"), d.token);
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (s.http().inFlight() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(s.http().inFlight(), 1);

  auto board = std::async(std::launch::async, [&] { return s.Call("GET", "/v1/leaderboards/board/scores", "", d.token); });
  bool answered = board.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(answered) << "a read waited for the writer";
  // The commit must still be waiting after the board was answered, or the read might simply have
  // followed the write.
  EXPECT_EQ(commit.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  // The lock is released before either get(), so a read that did get stuck can finish and the test
  // reports a failure instead of hanging.
  other->Commit();
  EXPECT_EQ(commit.get().status, 200);
  Answer a = board.get();
  EXPECT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.body["player"]["score"], 70);
}

}  // namespace
}  // namespace wz::server::test
