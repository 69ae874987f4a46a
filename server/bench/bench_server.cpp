// wobble-server under load on this machine, all on 127.0.0.1: 2 000
// simulated players, each on its own kept-alive connection, against one
// server on SQLite, one on PostgreSQL and two on one PostgreSQL, with a
// leaderboard of a million scores. Each case runs a bounded number of
// requests (closed loop: every player sends its next request when the last
// is answered) and reports requests a second and the p50/p99 latency. The
// commit case at the game's own rate sends each player's commit every 0.4 s
// (2.5 a second, a player merging fast) for a fixed time and reports the rate
// held; the game's load adds a board read a second for every player on top
// of that and reports both. PostgreSQL runs durable (fsync on), as a
// deployment does, and SQLite waits for the disk at every commit.
//
//   build/server/bench_server                      every case
//   build/server/bench_server --benchmark_filter=Sqlite
#include <benchmark/benchmark.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <iostream>
#include <random>
#include <thread>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#ifdef WOBBLE_BENCH_HTTPLIB
#include <httplib.h>
#endif

#include "api.h"
#include "http_server.h"
#include "pg_cluster.h"
#include "secrets.h"
#include "storage.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace wz::server;

constexpr int kPlayers = 2000;
constexpr int64_t kBoardRows = 1'000'000;
constexpr size_t kBundleBytes = 16 * 1024;  // a full field's cloud bundle, about

// --- the load: one connection per player, driven by a few threads ----------

struct Player {
  std::string token;
  int64_t version = 0;
  int64_t commits = 0;
  int64_t score = 0;
};

struct Load {
  // What player `p` sends next: method, target, body.
  std::function<void(int p, http::request<http::string_body>&)> next;
  // Looks at the answer (a commit keeps its version).
  std::function<void(int p, const http::response<http::string_body>&)> seen;
};

struct Figures {
  double seconds = 0;
  size_t requests = 0, failures = 0;
  double paceSeconds = 0;  // paced runs: how long the players kept their pace
  int64_t asked = 0;       // paced runs: the requests the players' pace asks for in that time
  std::vector<float> ms;
};

class Client : public std::enable_shared_from_this<Client> {
 public:
  Client(asio::io_context& ioc, tcp::endpoint ep, int player, Load& load, std::atomic<int64_t>& budget,
         std::vector<float>& ms, std::atomic<size_t>& failures, std::atomic<int64_t>& asked, double intervalMs,
         std::chrono::steady_clock::time_point end)
      : stream_(ioc), timer_(ioc), ep_(ep), player_(player), load_(load), budget_(budget), ms_(ms), failures_(failures),
        asked_(asked), intervalMs_(intervalMs), end_(end) {}

  void Start(std::chrono::steady_clock::duration delay) {
    stream_.async_connect(ep_, [self = shared_from_this(), delay](beast::error_code ec) {
      if (ec) return ++self->failures_, void();
      self->next_ = std::chrono::steady_clock::now() + delay;
      // What this player asks for at its pace from here to the end.
      if (self->intervalMs_ > 0 && self->next_ < self->end_)
        self->asked_ += int64_t(std::ceil(std::chrono::duration<double, std::milli>(self->end_ - self->next_).count() /
                                          self->intervalMs_));
      self->Wait();
    });
  }

 private:
  void Wait() {
    if (intervalMs_ <= 0) return Send();
    timer_.expires_at(next_);
    timer_.async_wait([self = shared_from_this()](beast::error_code) { self->Send(); });
  }
  void Send() {
    if (std::chrono::steady_clock::now() >= end_ || budget_.fetch_sub(1) <= 0) {
      beast::error_code ec;
      stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
      return;
    }
    req_ = {};
    req_.version(11);
    req_.set(http::field::host, "127.0.0.1");
    req_.keep_alive(true);
    load_.next(player_, req_);
    req_.prepare_payload();
    sent_ = std::chrono::steady_clock::now();
    http::async_write(stream_, req_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return ++self->failures_, void();
      self->res_ = {};
      http::async_read(self->stream_, self->buffer_, self->res_, [self](beast::error_code ec, size_t) {
        if (ec) return ++self->failures_, void();
        self->ms_.push_back(std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - self->sent_).count());
        if (self->res_.result_int() != 200) ++self->failures_;
        self->load_.seen(self->player_, self->res_);
        if (self->intervalMs_ > 0)
          self->next_ += std::chrono::microseconds(int64_t(self->intervalMs_ * 1000));
        self->Wait();
      });
    });
  }

  beast::tcp_stream stream_;
  asio::steady_timer timer_;
  tcp::endpoint ep_;
  int player_;
  Load& load_;
  std::atomic<int64_t>& budget_;
  std::vector<float>& ms_;
  std::atomic<size_t>& failures_;
  std::atomic<int64_t>& asked_;
  double intervalMs_;
  std::chrono::steady_clock::time_point end_, next_, sent_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> req_;
  http::response<http::string_body> res_;
};

// Runs `requests` requests (or `seconds`, with `intervalMs` between one
// player's requests) over `players` connections spread over `ports`.
Figures Drive(const std::vector<uint16_t>& ports, int players, Load& load, int64_t requests, double intervalMs = 0,
              double seconds = 1e9) {
  const int threads = 4;
  std::vector<std::unique_ptr<asio::io_context>> iocs;
  std::vector<std::vector<float>> ms(threads);
  std::atomic<int64_t> budget{requests}, asked{0};
  std::atomic<size_t> failures{0};
  auto start = std::chrono::steady_clock::now();
  auto end = start + std::chrono::microseconds(int64_t(seconds * 1e6));
  for (int t = 0; t < threads; ++t) iocs.push_back(std::make_unique<asio::io_context>());
  std::mt19937 rng(1);
  for (int p = 0; p < players; ++p) {
    int t = p % threads;
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), ports[size_t(p) % ports.size()]);
    auto delay = intervalMs > 0 ? std::chrono::microseconds(rng() % int64_t(intervalMs * 1000)) : std::chrono::microseconds(0);
    std::make_shared<Client>(*iocs[size_t(t)], ep, p, load, budget, ms[size_t(t)], failures, asked, intervalMs, end)
        ->Start(delay);
  }
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back([&, t] { iocs[size_t(t)]->run(); });
  for (auto& th : pool) th.join();
  Figures f;
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (auto& v : ms) f.ms.insert(f.ms.end(), v.begin(), v.end());
  f.requests = f.ms.size();
  f.failures = failures;
  if (intervalMs > 0) {
    f.asked = asked;
    f.paceSeconds = seconds;
  }
  return f;
}

// Requests a second and latency; for a paced run the rate is over the time
// the players kept their pace, and kept_% the share of what they asked for
// in it that was answered. `prefix` names the figures of one of two loads.
void Report(benchmark::State& state, Figures f, const std::string& prefix = "") {
  if (prefix.empty()) state.SetIterationTime(f.seconds);
  std::sort(f.ms.begin(), f.ms.end());
  auto pct = [&](double q) { return f.ms.empty() ? 0.0 : double(f.ms[size_t(q * double(f.ms.size() - 1))]); };
  state.counters[prefix + "req/s"] = double(f.requests) / (f.paceSeconds > 0 ? f.paceSeconds : f.seconds);
  state.counters[prefix + "p50_ms"] = pct(0.50);
  state.counters[prefix + "p99_ms"] = pct(0.99);
  state.counters[prefix + "failed"] = double(f.failures);
  if (f.asked > 0) state.counters[prefix + "kept_%"] = 100.0 * double(f.requests) / double(f.asked);
}

// --- the servers -------------------------------------------------------------

Config BenchConfig() {
  Config c = DefaultConfig();
  c.listenAddress = "127.0.0.1";
  c.listenPort = 0;
  c.leaderboards = {"board"};
  c.perAccount = c.perAddress = c.signInPerAddress = {1e9, 1e9};
  c.maxConnections = 100000;
  c.threads = 4;
  c.workers = 64;
  c.readWorkers = 16;
  c.databaseConnections = 80;
  return c;
}

// A leaderboard of a million scores (accounts 1..N), skewed to low scores as
// real boards are, with its rank bins.
void SeedBoard(Storage& s) {
  bool pg = s.pool().dialect() == sql::Dialect::Postgres;
  s.pool().Transact(true, [&](sql::Connection& c) {
    if (pg) {
      c.Exec("INSERT INTO accounts (id, created_at) SELECT g, 0 FROM generate_series(1, $1) g", {kBoardRows});
      c.Exec("SELECT setval('accounts_id_seq', $1)", {kBoardRows});
      c.Exec("INSERT INTO scores (board, account_id, score, tiebreak) SELECT 1, g,"
             " (floor(random() * 447) * floor(random() * 447))::bigint, -g FROM generate_series(1, $1) g",
             {kBoardRows});
    } else {
      c.Exec("WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < $1)"
             " INSERT INTO accounts (id, created_at) SELECT n, 0 FROM g",
             {kBoardRows});
      c.Exec("INSERT INTO scores (board, account_id, score, tiebreak) SELECT 1, id,"
             " (abs(random()) % 447) * (abs(random()) % 447), -id FROM accounts",
             {});
    }
    c.Exec("INSERT INTO score_bins (board, level, bin, n) SELECT board, 0, score >> 6, COUNT(*) FROM scores GROUP BY board, score >> 6");
    c.Exec("INSERT INTO score_bins (board, level, bin, n) SELECT board, 1, score >> 16, COUNT(*) FROM scores GROUP BY board, score >> 16");
  });
  s.pool().Acquire()->Exec(pg ? "ANALYZE" : "ANALYZE");
}

struct Deployment {
  std::unique_ptr<wz::server::testing::PgCluster> cluster;
  std::string folder;
  std::vector<std::unique_ptr<Storage>> storages;
  std::vector<std::unique_ptr<Api>> apis;
  std::vector<std::unique_ptr<HttpServer>> servers;
  std::vector<Player> players;
  std::vector<uint16_t> ports;
  std::shared_ptr<spdlog::logger> log;

  ~Deployment() {
    for (auto& s : servers) s->Stop();
    servers.clear();
    apis.clear();
    storages.clear();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
};

std::unique_ptr<Deployment> Deploy(bool postgres, int serverCount, bool sqliteFull = true) {
  auto d = std::make_unique<Deployment>();
  std::string address;
  if (postgres) {
    d->cluster = std::make_unique<wz::server::testing::PgCluster>(
        wz::server::testing::PgCluster::Options{true, 300});
    address = d->cluster->NewDatabase();
  } else {
    char tmpl[] = "/tmp/wobble-bench-XXXXXX";
    d->folder = mkdtemp(tmpl);
    address = "sqlite:" + d->folder + "/server.db";
  }
  // One line a request, as in production, into a file beside the data.
  d->log = std::make_shared<spdlog::logger>(
      "bench", std::make_shared<spdlog::sinks::basic_file_sink_mt>((postgres ? d->cluster->folder() : d->folder) + "/requests.log"));
  Config config = BenchConfig();
  for (int i = 0; i < serverCount; ++i) {
    auto s = std::make_unique<Storage>(OpenDatabase(address, size_t(config.databaseConnections), sqliteFull));
    s->Migrate();
    s->RegisterLeaderboards(config.leaderboards);
    d->storages.push_back(std::move(s));
  }
  std::cerr << "seeding a board of " << kBoardRows << " scores...\n";
  SeedBoard(*d->storages[0]);
  std::mt19937 rng(5);
  for (int p = 0; p < kPlayers; ++p) {
    Player pl;
    pl.token = secrets::NewToken();
    std::string device = "device-bench-" + std::to_string(p) + "-padding";
    int64_t id = *d->storages[0]->CreateAccount({device, 0, "salt", "hash"}, 0);
    d->storages[0]->CreateSession(secrets::Sha256(pl.token), {id, device, INT64_MAX / 2}, 4);
    pl.score = int64_t(rng() % 447) * int64_t(rng() % 447);
    d->storages[0]->ReportScore("board", id, pl.score, 1);
    d->players.push_back(pl);
  }
  for (int i = 0; i < serverCount; ++i) {
    d->apis.push_back(std::make_unique<Api>(*d->storages[size_t(i)], config));
    d->servers.push_back(std::make_unique<HttpServer>(*d->apis.back(), d->log));
    d->servers.back()->Start();
    d->ports.push_back(d->servers.back()->port());
  }
  return d;
}

// Each case starts from a database at rest: what the cases before left
// (dead row versions, dirty pages, log not yet checkpointed) is cleaned up
// first, so a case's figures do not depend on the cases before it or on
// when a background clean-up happens to start.
void Settle(Deployment& d) {
  auto c = d.storages[0]->pool().Acquire();
  if (c->dialect() == sql::Dialect::Postgres) {
    c->Exec("VACUUM");
    c->Exec("CHECKPOINT");
  } else {
    c->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
}

Deployment& Get(const std::string& which) {
  static std::map<std::string, std::unique_ptr<Deployment>> all;
  if (!all.count(which)) {
    all.clear();  // one at a time: they share this machine
    all[which] = which == "Sqlite"                 ? Deploy(false, 1)
                 : which == "SqliteNormalSync"     ? Deploy(false, 1, false)
                 : which == "Postgres"             ? Deploy(true, 1)
                                                   : Deploy(true, 2);
  }
  Settle(*all[which]);
  return *all[which];
}

void SetAuth(http::request<http::string_body>& r, const Player& p) {
  r.set(http::field::authorization, "Bearer " + p.token);
}

// --- the cases -----------------------------------------------------------------

void ScoreReport(benchmark::State& state, const std::string& which) {
  Deployment& d = Get(which);
  std::vector<std::mt19937> rngs(kPlayers);
  Load load;
  load.next = [&](int p, auto& r) {
    Player& pl = d.players[size_t(p)];
    pl.score += 1 + int64_t(rngs[size_t(p)]() % 50);  // a new best, as the game reports them
    r.method(http::verb::put);
    r.target("/v1/leaderboards/board/scores/me");
    SetAuth(r, pl);
    r.body() = "{\"score\":" + std::to_string(pl.score) + "}";
  };
  load.seen = [](int, auto&) {};
  for (auto _ : state) Report(state, Drive(d.ports, kPlayers, load, 20000));
}

void TopTen(benchmark::State& state, const std::string& which) {
  Deployment& d = Get(which);
  Load load;
  load.next = [&](int p, auto& r) {
    r.method(http::verb::get);
    r.target("/v1/leaderboards/board/scores?top=10&around=0");
    SetAuth(r, d.players[size_t(p)]);
  };
  load.seen = [](int, auto&) {};
  for (auto _ : state) Report(state, Drive(d.ports, kPlayers, load, 30000));
}

void RankAround(benchmark::State& state, const std::string& which) {
  Deployment& d = Get(which);
  Load load;
  load.next = [&](int p, auto& r) {
    r.method(http::verb::get);
    r.target("/v1/leaderboards/board/scores?top=0&around=3");
    SetAuth(r, d.players[size_t(p)]);
  };
  load.seen = [](int, auto&) {};
  for (auto _ : state) Report(state, Drive(d.ports, kPlayers, load, 30000));
}

// Leaderboard reads at a player's pace: each player asks for the top ten
// and for the rows around it, one a second, so the latency is the service's
// own rather than a queue's.
void BoardAtPlayersPace(benchmark::State& state, const std::string& which) {
  Deployment& d = Get(which);
  std::vector<int> turn(kPlayers, 0);
  Load load;
  load.next = [&](int p, auto& r) {
    r.method(http::verb::get);
    r.target(turn[size_t(p)]++ % 2 ? "/v1/leaderboards/board/scores?top=10&around=0"
                                   : "/v1/leaderboards/board/scores?top=0&around=3");
    SetAuth(r, d.players[size_t(p)]);
  };
  load.seen = [](int, auto&) {};
  for (auto _ : state) {
    Report(state, Drive(d.ports, kPlayers, load, INT64_MAX, 1000.0, 6.0));
  }
}

Load CommitLoad(Deployment& d, const std::string& bundle) {
  Load load;
  load.next = [&d, &bundle](int p, auto& r) {
    Player& pl = d.players[size_t(p)];
    r.method(http::verb::put);
    r.target("/v1/saves/default_save_jelly");
    SetAuth(r, pl);
    int64_t n = pl.commits++;
    r.body() = "{\"baseVersion\":" + std::to_string(pl.version) + ",\"requestId\":\"bench-" + std::to_string(p) + "-" +
               std::to_string(n) + "\",\"playedTimeMs\":" + std::to_string(n * 400) +
               ",\"description\":\"Saved at 12:00:00\",\"data\":\"" + bundle + "\"}";
  };
  load.seen = [&d](int p, const auto& res) {
    if (res.result_int() != 200) return;
    auto at = res.body().find("\"version\":");
    if (at != std::string::npos) d.players[size_t(p)].version = std::stoll(res.body().substr(at + 10));
  };
  return load;
}

std::string Bundle() {
  std::mt19937 rng(9);
  std::string raw(kBundleBytes, '\0');
  for (char& c : raw) c = char("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[rng() % 64]);
  return secrets::Base64Encode(raw);
}

void Commit(benchmark::State& state, const std::string& which) {
  Deployment& d = Get(which);
  static const std::string bundle = Bundle();
  Load load = CommitLoad(d, bundle);
  for (auto _ : state) Report(state, Drive(d.ports, kPlayers, load, 20000));
}

void CommitAtTheGamesRate(benchmark::State& state, const std::string& which) {
  Deployment& d = Get(which);
  static const std::string bundle = Bundle();
  Load load = CommitLoad(d, bundle);
  for (auto _ : state) {
    Figures f = Drive(d.ports, kPlayers, load, INT64_MAX, 400.0, 8.0);
    Report(state, f);
  }
}

// The game's own load on one deployment: every player commits at the
// game's rate and, at once, opens the leaderboard once a second (the top ten
// and its own rows in turn), each on a connection of its own. The board
// reads' latency is the one players see while the commits go on.
void GameLoad(benchmark::State& state, const std::string& which) {
  Deployment& d = Get(which);
  static const std::string bundle = Bundle();
  Load commits = CommitLoad(d, bundle);
  std::vector<int> turn(kPlayers, 0);
  Load reads;
  reads.next = [&](int p, auto& r) {
    r.method(http::verb::get);
    r.target(turn[size_t(p)]++ % 2 ? "/v1/leaderboards/board/scores?top=10&around=0"
                                   : "/v1/leaderboards/board/scores?top=0&around=3");
    SetAuth(r, d.players[size_t(p)]);
  };
  reads.seen = [](int, auto&) {};
  for (auto _ : state) {
    Figures board;
    std::thread readers([&] { board = Drive(d.ports, kPlayers, reads, INT64_MAX, 1000.0, 8.0); });
    Figures commit = Drive(d.ports, kPlayers, commits, INT64_MAX, 400.0, 8.0);
    readers.join();
    state.SetIterationTime(std::max(commit.seconds, board.seconds));
    Report(state, commit, "commit_");
    Report(state, board, "board_");
  }
}

#ifdef WOBBLE_BENCH_HTTPLIB
// The HTTP layer alone: our Beast front against cpp-httplib's server with
// the same answer, 2 000 kept-alive connections at once.
void HttpLayer(benchmark::State& state, bool beastFront) {
  Load load;
  load.next = [](int, auto& r) {
    r.method(http::verb::get);
    r.target("/v1/settings");
  };
  load.seen = [](int, auto&) {};
  for (auto _ : state) {
    if (beastFront) {
      Storage s(OpenDatabase("sqlite::memory:", 1, false));
      s.Migrate();
      Api api(s, BenchConfig());
      HttpServer server(api, std::make_shared<spdlog::logger>("null", std::make_shared<spdlog::sinks::null_sink_mt>()));
      server.Start();
      Report(state, Drive({server.port()}, kPlayers, load, 40000));
      server.Stop();
    } else {
      httplib::Server server;
      server.new_task_queue = [] { return new httplib::ThreadPool(36); };
      server.Get("/v1/settings", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
      });
      int port = server.bind_to_any_port("127.0.0.1");
      std::thread t([&] { server.listen_after_bind(); });
      while (!server.is_running()) std::this_thread::yield();
      Report(state, Drive({uint16_t(port)}, kPlayers, load, 40000, 0, 60));
      server.stop();
      t.join();
    }
  }
}
BENCHMARK_CAPTURE(HttpLayer, Beast, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(HttpLayer, Httplib, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#endif

#define CASES(which)                                                                                             \
  BENCHMARK_CAPTURE(ScoreReport, which, #which)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);      \
  BENCHMARK_CAPTURE(TopTen, which, #which)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);           \
  BENCHMARK_CAPTURE(RankAround, which, #which)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);       \
  BENCHMARK_CAPTURE(BoardAtPlayersPace, which, #which)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond); \
  BENCHMARK_CAPTURE(Commit, which, #which)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);           \
  BENCHMARK_CAPTURE(CommitAtTheGamesRate, which, #which)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond); \
  BENCHMARK_CAPTURE(GameLoad, which, #which)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond)

CASES(Sqlite);
// SQLite without waiting for the disk at each commit (sqliteSynchronousFull false).
BENCHMARK_CAPTURE(Commit, SqliteNormalSync, "SqliteNormalSync")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(CommitAtTheGamesRate, SqliteNormalSync, "SqliteNormalSync")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
CASES(Postgres);
CASES(TwoServersOnePostgres);

}  // namespace

BENCHMARK_MAIN();
