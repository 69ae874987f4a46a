#pragma once
// Everything the server keeps, in one database (SQLite or PostgreSQL behind
// the same calls): accounts and their devices, sessions, link codes, saved
// games, leaderboards and achievements. The server holds no state of its
// own, so any number of servers may share one database. Every call is one
// transaction; times are Unix milliseconds given by the caller.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql.h"

namespace wz::server {

struct Device {
  std::string id;
  int64_t accountId = 0;
  std::string salt;        // random bytes
  std::string secretHash;  // SHA-256 of salt and secret
};

struct Account {
  int64_t id = 0;
  std::string displayName;  // a default made from the id until the player sets one
  int64_t createdAt = 0;
};

struct Session {
  int64_t accountId = 0;
  std::string deviceId;
  int64_t expiresAt = 0;
};

struct SaveMeta {
  std::string name;
  int64_t version = 0;  // 0: no version yet
  int64_t playedTimeMs = 0;
  std::string description;
  int64_t modifiedAt = 0;
  int64_t size = 0;  // bytes of data
};

struct Save {
  SaveMeta meta;
  std::string data;
};

struct CommitRequest {
  std::string name;
  int64_t baseVersion = 0;  // the version the data was built on (0: none yet)
  std::string requestId;    // the same id again is the same commit
  int64_t playedTimeMs = 0;
  std::string description;
  std::string data;
};

struct CommitResult {
  enum class Outcome {
    Committed,    // a new version
    Replayed,     // this request id made the current version already
    Conflict,     // the save has moved on from baseVersion: `current` is the newer version, with its data
    TooManySaves  // a new name beyond the account's number of saves
  } outcome = Outcome::Committed;
  Save current;  // data only for a conflict
};

struct ScoreRow {
  int64_t rank = 0;  // 1 + the number of better scores (ties share a rank)
  int64_t accountId = 0;
  std::string displayName;
  int64_t score = 0;
};

struct BoardView {
  std::vector<ScoreRow> top;
  std::vector<ScoreRow> around;  // the player's row with its neighbours, best first
  std::optional<ScoreRow> player;
  int64_t total = 0;
};

struct Achievement {
  std::string id;
  double progress = 0;
  std::optional<int64_t> unlockedAt;
};

class Storage {
 public:
  explicit Storage(std::unique_ptr<sql::Pool> pool);
  sql::Pool& pool() { return *pool_; }

  // Applies the schema's missing steps; returns how many.
  int Migrate();
  // Gives every leaderboard name an id (made on first sight).
  void RegisterLeaderboards(const std::vector<std::string>& names);
  // A cheap round trip: false when the database does not answer.
  bool Ping();

  // --- accounts, devices, sessions
  std::optional<Device> FindDevice(const std::string& deviceId);
  // A new account with this device; nullopt when the device exists already
  // (another sign-in made it a moment ago).
  std::optional<int64_t> CreateAccount(const Device& device, int64_t now);
  std::optional<Account> GetAccount(int64_t accountId);
  void SetDisplayName(int64_t accountId, const std::string& name);
  // Keeps the device's `keepPerDevice` newest sessions, this one included.
  void CreateSession(const std::string& tokenHash, const Session& session, int keepPerDevice);
  std::optional<Session> FindSession(const std::string& tokenHash);
  void DeleteSession(const std::string& tokenHash);
  // The account's one link code (an older one stops working).
  void PutLinkCode(const std::string& codeHash, int64_t accountId, int64_t expiresAt);

  enum class JoinOutcome { Joined, NoSuchCode, WrongSecret };
  struct Join {
    JoinOutcome outcome = JoinOutcome::NoSuchCode;
    int64_t accountId = 0;
  };
  // Uses up a live code and puts the device into the code's account: a known
  // device must pass `secretMatches` (and leaves its old account, its
  // sessions ended); a new one is added as `device` says.
  Join JoinWithCode(const std::string& codeHash, const Device& device,
                    const std::function<bool(const Device&)>& secretMatches, int64_t now);
  // Removes expired sessions and link codes.
  void Sweep(int64_t now);

  // --- saved games
  std::vector<SaveMeta> ListSaves(int64_t accountId);
  // A save that does not exist reads as version 0, empty.
  Save GetSave(int64_t accountId, const std::string& name, bool withData);
  CommitResult Commit(int64_t accountId, const CommitRequest& request, int64_t now, int maxSaves);

  // --- leaderboards (by the names given to RegisterLeaderboards)
  struct Reported {
    int64_t best = 0;
    bool improved = false;
  };
  Reported ReportScore(const std::string& board, int64_t accountId, int64_t score, int64_t now);
  // The most rows a view gives: best rows, and neighbours on each side.
  static constexpr int kMaxTop = 50, kMaxAround = 25;
  BoardView LoadBoard(const std::string& board, int64_t accountId, int top, int around);

  // --- achievements: progress only ever grows; 100 unlocks
  Achievement ReportProgress(int64_t accountId, const std::string& id, double progress, int64_t now);
  std::vector<Achievement> ListAchievements(int64_t accountId);

 private:
  int BoardId(const std::string& name) const;

  std::unique_ptr<sql::Pool> pool_;
  std::map<std::string, int> boards_;
};

// "sqlite:PATH", "sqlite::memory:", or a PostgreSQL address
// ("postgresql://...", "postgres://...", or libpq's "key=value" words).
// Throws std::invalid_argument for anything else.
std::unique_ptr<sql::Pool> OpenDatabase(const std::string& address, size_t connections, bool sqliteSynchronousFull);

}  // namespace wz::server
