#pragma once
// The server's settings: built-in defaults, then the configuration file (a
// JSON object, README "The server" lists its keys), then the environment
// (WOBBLE_SERVER_DB, WOBBLE_SERVER_LISTEN), then the command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wz::server {

struct RateLimit {
  double perSecond = 0;  // tokens added a second
  double burst = 0;      // the most that may be saved up
};

struct Config {
  std::string listenAddress = "127.0.0.1";
  uint16_t listenPort = 8480;
  std::string database;  // empty: sqlite in the data folder
  std::string dataDir;   // where the default SQLite file lives
  bool sqliteSynchronousFull = true;
  int threads = 4;                 // network threads
  int workers = 16;                // handlers of requests that write, each holding one database connection at most
  int readWorkers = 8;             // handlers of reads (GET, HEAD), apart so that slow writes never hold them up
  int databaseConnections = 24;    // workers + readWorkers: no handler ever waits for a connection
  int maxConnections = 10000;      // open client connections
  int maxQueuedRequests = 4096;    // waiting for a handler; beyond, 503 at once
  int idleTimeoutSeconds = 60;     // a kept-alive connection with no request
  int requestTimeoutSeconds = 20;  // reading one request
  int stopSeconds = 20;            // a stop waits this long for running requests

  std::vector<std::string> trustedProxies;  // peers whose X-Forwarded-For names the client

  int64_t sessionSeconds = 24 * 3600;
  int64_t linkCodeSeconds = 10 * 60;
  int sessionsPerDevice = 4;

  std::vector<std::string> leaderboards;
  std::vector<std::string> achievements;
  int64_t maxScore = 1'000'000'000;
  size_t maxSaveBytes = 256 * 1024;
  int maxSavesPerAccount = 8;
  size_t maxBodyBytes = 16 * 1024;  // every body but a commit's
  int maxJsonDepth = 8;

  RateLimit perAccount{10, 40};
  RateLimit perAddress{100, 400};
  RateLimit signInPerAddress{1, 20};  // sign-ins and link-code joins

  nlohmann::json remoteSettings = nlohmann::json::object();

  // The largest commit body: the data as Base64 and room for the rest.
  size_t MaxCommitBodyBytes() const { return (maxSaveBytes + 2) / 3 * 4 + 8192; }
};

// The defaults with the game's own leaderboard and achievement ids.
Config DefaultConfig();

// Applies a configuration file's JSON text over `config`. Throws
// std::runtime_error naming the key that is wrong.
void ApplyConfigText(Config& config, const std::string& text);

// "ADDR:PORT", "[v6]:PORT" or ":PORT" into `config`; false when unreadable.
bool ParseListen(Config& config, const std::string& text);

}  // namespace wz::server
