// wobble-server: the games services and remote settings of Wobble Zoo over
// HTTP/JSON (API.md). State lives in the database only.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "api.h"
#include "config.h"
#include "http_server.h"
#include "migrations.h"
#include "platform/help_formatter.h"
#include "postgres_db.h"
#include "storage.h"

namespace {

std::string DefaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/wobble-server";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/wobble-server";
  return "wobble-server-data";
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Many players mean many sockets: take every descriptor the system allows.
void RaiseOpenFileLimit() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace wz::server;
  CLI::App app{
      "wobble-server: the games services and remote settings of Wobble Zoo over HTTP/JSON: accounts, cloud saves, "
      "the leaderboard and achievements. Its state lives in the database alone, so several servers may serve one "
      "game from one PostgreSQL database."};
  // Set first: the options take the formatter they are made with.
  app.formatter(std::make_shared<wz::HelpFormatter>());
  app.set_help_flag("-h,--help", "Show this help");
  app.set_version_flag("--version", std::string("wobble-server ") + WOBBLE_VERSION, "Show the version");
  std::string configFile = Env("WOBBLE_SERVER_CONFIG"), db, listen, dataDir;
  bool migrateOnly = false;
  app.add_option("--config", configFile,
                 "The configuration file, a JSON object whose keys README.md lists (default: WOBBLE_SERVER_CONFIG, "
                 "else none: the built-in settings)")
      ->type_name("FILE");
  app.add_option("--db", db,
                 "The database: sqlite:PATH, or postgresql://USER@HOST/DB (default: WOBBLE_SERVER_DB, else the "
                 "configuration's, else the SQLite file wobble-server.db in the data folder); a PostgreSQL password "
                 "comes from PGPASSWORD or PGPASSFILE, never from here")
      ->type_name("ADDRESS");
  app.add_option("--listen", listen,
                 "The address and port to listen on (default: WOBBLE_SERVER_LISTEN, else the configuration's, else "
                 "127.0.0.1:8480; port 0 takes a free one)")
      ->type_name("ADDR:PORT");
  app.add_option("--data-dir", dataDir, "The folder of the default SQLite file (default: " + DefaultDataDir() + ")")
      ->type_name("DIR");
  app.add_flag("--migrate-only", migrateOnly, "Bring the database's schema up to date, then leave");
  app.footer(
      "SIGTERM or SIGINT stops the server gracefully: it finishes the requests under way and takes no new one. "
      "README.md tells how to run it for real (PostgreSQL, a reverse proxy, systemd) and API.md describes every "
      "call; a package installs both in /usr/share/doc/wobble-zoo-server/.");
  CLI11_PARSE(app, argc, argv);

  auto sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
  auto log = std::make_shared<spdlog::logger>("server", sink);
  log->set_pattern("%Y-%m-%dT%H:%M:%S.%e %L %v");
  log->flush_on(spdlog::level::info);

  Config config = DefaultConfig();
  try {
    if (!configFile.empty()) {
      std::ifstream in(configFile);
      if (!in) throw std::runtime_error("cannot read the configuration file " + configFile);
      std::stringstream text;
      text << in.rdbuf();
      ApplyConfigText(config, text.str());
    }
    bool dbOnCommandLine = !db.empty();
    if (db.empty()) db = Env("WOBBLE_SERVER_DB");
    if (!db.empty()) config.database = db;
    if (listen.empty()) listen = Env("WOBBLE_SERVER_LISTEN");
    if (!listen.empty() && !ParseListen(config, listen))
      throw std::runtime_error("--listen takes ADDR:PORT, as 127.0.0.1:8480");
    if (!dataDir.empty()) config.dataDir = dataDir;
    if (config.dataDir.empty()) config.dataDir = DefaultDataDir();
    if (config.database.empty()) config.database = "sqlite:" + config.dataDir + "/wobble-server.db";
    if (dbOnCommandLine && sql::RedactPassword(config.database) != config.database)
      log->warn("the database address on the command line holds a password, which other users can see; "
                "use PGPASSWORD, PGPASSFILE or WOBBLE_SERVER_DB instead");
  } catch (const std::exception& e) {
    std::cerr << "wobble-server: " << e.what() << "\n";
    return 2;
  }

  // The threads started below inherit this mask; the main thread alone takes the signals.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  RaiseOpenFileLimit();

  std::unique_ptr<Storage> storage;
  try {
    log->info("database {}", sql::RedactPassword(config.database));
    storage = std::make_unique<Storage>(
        OpenDatabase(config.database, size_t(config.databaseConnections), config.sqliteSynchronousFull));
    int applied = storage->Migrate();
    log->info("schema at step {} ({} applied now)", SchemaVersion(), applied);
    storage->RegisterLeaderboards(config.leaderboards);
  } catch (const std::exception& e) {
    log->error("cannot start on the database: {}", e.what());
    return 1;
  }
  if (migrateOnly) return 0;

  Api api(*storage, config);
  HttpServer server(api, log);
  try {
    server.Start();
  } catch (const std::exception& e) {
    log->error("{}", e.what());
    return 1;
  }
  log->info("listening on {}:{} ({} network threads, {} workers for writes, {} for reads)", config.listenAddress,
            server.port(), config.threads, config.workers, config.readWorkers);
  if (config.databaseConnections < config.workers + config.readWorkers)
    log->warn("databaseConnections ({}) is below workers + readWorkers ({}): requests will wait for a connection, "
              "and slow writes can hold up reads",
              config.databaseConnections, config.workers + config.readWorkers);

  // Expired sessions and link codes go every ten minutes.
  std::mutex mutex;
  std::condition_variable wake;
  bool done = false;
  std::thread sweeper([&] {
    std::unique_lock lock(mutex);
    while (!wake.wait_for(lock, std::chrono::minutes(10), [&] { return done; })) {
      try {
        storage->Sweep(SystemNowMs());
      } catch (const std::exception& e) {
        log->warn("sweeping expired sessions failed: {}", e.what());
      }
    }
  });

  int sig = 0;
  sigwait(&stopSignals, &sig);
  log->info("{}: finishing the requests under way", sig == SIGTERM ? "SIGTERM" : "SIGINT");
  server.Stop();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  wake.notify_all();
  sweeper.join();
  log->info("stopped after {} requests", server.answered());
  return 0;
}
