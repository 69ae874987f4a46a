// Faults: the server killed in the middle of commits, the database
// restarted under requests.
#include <gtest/gtest.h>

#include <future>
#include <random>

#include "server_fixture.h"
#include "server_process.h"

namespace wz::server::test {
namespace {

using nlohmann::json;

const char* kGenerousLimits = R"({"rateLimits": {"perAccount": {"perSecond": 100000, "burst": 100000},
  "perAddress": {"perSecond": 100000, "burst": 100000}, "signInPerAddress": {"perSecond": 1000, "burst": 1000}},
  "leaderboards": ["board"], "threads": 2, "workers": 4})";

Answer CallPort(uint16_t port, const std::string& method, const std::string& path, const std::string& body,
                const std::string& token) {
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(2);
  c.set_read_timeout(10);
  httplib::Headers h{{"Authorization", "Bearer " + token}};
  auto r = method == "PUT" ? c.Put(path.c_str(), h, body, "application/json")
           : method == "POST" ? c.Post(path.c_str(), h, body, "application/json")
                              : c.Get(path.c_str(), h);
  Answer a;
  if (!r) return a;
  a.status = r->status;
  a.raw = r->body;
  a.body = json::parse(r->body, nullptr, false);
  return a;
}

// Commits one after the other while the server is killed at random moments,
// many of them with a commit on its way. A commit whose answer never came is
// sent again, the same request, to the restarted server.
void KillDuringCommits(const std::string& database, const std::string& folder) {
  ServerProcess server(database, folder, kGenerousLimits);
  server.Start();
  Answer signIn = CallPort(server.port(), "POST", "/v1/sessions",
                           json{{"deviceId", "device-killed-0123456789"},
                                {"deviceSecret", "secret-killed-0123456789abcdefghijklmnop"}}
                               .dump(),
                           "");
  ASSERT_EQ(signIn.status, 200) << signIn.raw;
  std::string token = signIn.body["token"];

  std::mt19937 rng(11);
  int64_t version = 0;
  int kills = 0, retried = 0, replayed = 0;
  const int commits = 60;
  for (int i = 1; i <= commits; ++i) {
    std::string body = CommitBody(version, "request-" + std::to_string(i), i * 1000, "bundle " + std::to_string(i));
    bool kill = rng() % 2 == 0;
    auto answer = std::async(std::launch::async, [&, port = server.port()] {
      return CallPort(port, "PUT", "/v1/saves/default_save_jelly", body, token);
    });
    bool dead = false;
    if (kill) {
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 1500));
      server.Kill();
      ++kills;
      dead = true;
    }
    Answer a = answer.get();
    while (a.status != 200) {
      ASSERT_TRUE(kill) << "commit " << i << " failed with no kill: " << a.raw;
      ASSERT_NE(a.status, 409) << "a commit came back as a conflict: nothing else writes this save";
      server.Start();
      dead = false;
      ++retried;
      // Whether the kill came after the commit was stored (the retry is then a replay).
      Answer stored = CallPort(server.port(), "GET", "/v1/saves/default_save_jelly", "", token);
      replayed += stored.body["version"] == version + 1;
      a = CallPort(server.port(), "PUT", "/v1/saves/default_save_jelly", body, token);
    }
    if (dead) server.Start();
    // Each commit is one version: a lost one would leave a gap, a doubled one a jump.
    ASSERT_EQ(a.body["version"], version + 1) << "commit " << i;
    version = a.body["version"];
  }
  server.Kill();
  server.Start();
  Answer read = CallPort(server.port(), "GET", "/v1/saves/default_save_jelly/data", "", token);
  EXPECT_EQ(read.body["version"], commits);
  EXPECT_EQ(read.body["playedTimeMs"], commits * 1000);
  EXPECT_EQ(read.body["data"], secrets::Base64Encode("bundle " + std::to_string(commits)));
  std::cerr << kills << " kills, " << retried << " commits sent again, " << replayed << " of them replays\n";
  EXPECT_GT(kills, 10);
  EXPECT_GT(retried, 5);
  // A stop by SIGTERM is a clean exit.
  EXPECT_EQ(server.Terminate(), 0);
}

TEST(ServerFaultTest, KilledDuringCommitsOnSqliteLosesAndDoublesNothing) {
  TempFolder folder;
  KillDuringCommits("sqlite:" + folder.path() + "/server.db", folder.path());
}

TEST(ServerFaultTest, KilledDuringCommitsOnPostgresLosesAndDoublesNothing) {
  PostgresBackend backend;
  std::string address;
  WOBBLE_OPEN_BACKEND(backend, address);
  TempFolder folder;
  KillDuringCommits(address, folder.path());
}

TEST(ServerFaultTest, ADatabaseRestartIsAnsweredUnavailableThenServedAgain) {
  if (testing::PgCluster::SkipWanted()) GTEST_SKIP() << "WOBBLE_SKIP_POSTGRES is set";
  // A cluster of its own: this test stops it.
  std::unique_ptr<testing::PgCluster> cluster;
  try {
    cluster = std::make_unique<testing::PgCluster>();
  } catch (const std::exception& e) {
    FAIL() << "no PostgreSQL: " << e.what();
  }
  auto storage = OpenStorage(cluster->NewDatabase(), {"board"}, 4);
  RunningServer s(*storage, TestConfig());
  Device d("device-restart-0123456789", "secret-restart-0123456789abcdefghijklmnop");
  ASSERT_EQ(s.SignIn(d).status, 200);

  int64_t version = 0;
  std::map<int, int> statuses;
  auto commit = [&](int i) {
    Answer a = s.Call("PUT", "/v1/saves/default_save_jelly", CommitBody(version, "request-" + std::to_string(i), i, "b"),
                      d.token);
    ++statuses[a.status];
    if (a.status == 200) version = a.body["version"];
    if (a.status == 503) {
      EXPECT_EQ(a.Code(), "unavailable");
      EXPECT_EQ(a.headers.find("Retry-After")->second, "1");
    }
    return a.status;
  };
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(commit(i), 200);
  cluster->Stop();
  for (int i = 6; i <= 8; ++i) EXPECT_EQ(commit(i), 503);
  EXPECT_EQ(s.Call("GET", "/healthz").status, 503);
  cluster->Start();
  // The pool opens new connections by itself; the client's retry of the same request goes through.
  for (int i = 6; i <= 10; ++i) EXPECT_EQ(commit(i), 200) << i;
  EXPECT_EQ(version, 10);
  EXPECT_EQ(statuses.size(), 2u) << "only 200 and 503, never a 500";
  s.Advance(2000);
  EXPECT_EQ(s.Call("GET", "/healthz").status, 200);
}

}  // namespace
}  // namespace wz::server::test
