#include "storage.h"

#include <algorithm>
#include <stdexcept>

#include "migrations.h"
#include "postgres_db.h"
#include "sqlite_db.h"

namespace wz::server {
namespace {

using sql::AsBytes;
using sql::AsDouble;
using sql::AsInt;
using sql::AsText;
using sql::Blob;
using sql::Connection;
using sql::IsNull;
using sql::Value;

// Ranks come from counts kept per score bin, at two widths, so a rank costs
// a sum over at most a few thousand bins plus a count inside one narrow bin,
// however many scores there are, instead of counting every better score.
constexpr int kFineShift = 6;     // fine bins of 64 points
constexpr int kCoarseShift = 16;  // coarse bins of 65 536 points
constexpr int kFinePerCoarse = 1 << (kCoarseShift - kFineShift);

std::string DefaultName(int64_t accountId) { return "Player " + std::to_string(accountId); }

std::string NameOr(const Value& v, int64_t accountId) {
  return IsNull(v) ? DefaultName(accountId) : AsText(v);
}

SaveMeta MetaFrom(const sql::Row& r, const std::string& name) {
  // version, played_time_ms, description, modified_at, size
  SaveMeta m;
  m.name = name;
  m.version = AsInt(r[0]);
  m.playedTimeMs = AsInt(r[1]);
  m.description = AsText(r[2]);
  m.modifiedAt = AsInt(r[3]);
  m.size = AsInt(r[4]);
  return m;
}

void AddToBins(Connection& c, int board, int64_t oldScore, bool hadOld, int64_t newScore) {
  // (level, bin) -> change; applied in key order so two reports never lock
  // the same bins in opposite orders.
  std::map<std::pair<int64_t, int64_t>, int64_t> change;
  change[{0, newScore >> kFineShift}] += 1;
  change[{1, newScore >> kCoarseShift}] += 1;
  if (hadOld) {
    change[{0, oldScore >> kFineShift}] -= 1;
    change[{1, oldScore >> kCoarseShift}] -= 1;
  }
  for (auto& [key, delta] : change) {
    if (delta == 0) continue;
    c.Exec("INSERT INTO score_bins (board, level, bin, n) VALUES ($1, $2, $3, $4)"
           " ON CONFLICT (board, level, bin) DO UPDATE SET n = score_bins.n + excluded.n",
           {int64_t(board), key.first, key.second, delta});
  }
}

}  // namespace

std::unique_ptr<sql::Pool> OpenDatabase(const std::string& address, size_t connections,
                                        bool sqliteSynchronousFull) {
  if (address.rfind("sqlite:", 0) == 0) {
    std::string path = address.substr(7);
    if (path.empty()) throw std::invalid_argument("sqlite: needs a file, as in sqlite:/var/lib/wobble-server/data.db");
    // Each connection to ":memory:" would be a database of its own.
    if (path == ":memory:") connections = 1;
    return std::make_unique<sql::Pool>(
        sql::Dialect::Sqlite, [path, sqliteSynchronousFull] { return sql::OpenSqlite(path, sqliteSynchronousFull); },
        connections);
  }
  bool url = address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
  if (url || address.find('=') != std::string::npos) {
    // The schema lock takes one connection while the steps use another.
    return std::make_unique<sql::Pool>(
        sql::Dialect::Postgres, [address] { return sql::OpenPostgres(address); }, std::max<size_t>(connections, 2));
  }
  throw std::invalid_argument("a database is sqlite:PATH or postgresql://...");
}

Storage::Storage(std::unique_ptr<sql::Pool> pool) : pool_(std::move(pool)) {}

int Storage::Migrate() { return server::Migrate(*pool_); }

void Storage::RegisterLeaderboards(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    int id = pool_->Transact(true, [&](Connection& c) {
      c.Exec("INSERT INTO leaderboards (name) VALUES ($1) ON CONFLICT (name) DO NOTHING", {name});
      return int(AsInt(c.Exec("SELECT id FROM leaderboards WHERE name = $1", {name}).rows.at(0).at(0)));
    });
    boards_[name] = id;
  }
}

int Storage::BoardId(const std::string& name) const {
  auto it = boards_.find(name);
  if (it == boards_.end()) throw std::invalid_argument("unknown leaderboard");
  return it->second;
}

bool Storage::Ping() {
  try {
    auto c = pool_->Acquire();
    c->Exec("SELECT 1");
    return true;
  } catch (const sql::Error&) {
    return false;
  }
}

// --- accounts, devices, sessions ------------------------------------------

std::optional<Device> Storage::FindDevice(const std::string& deviceId) {
  return pool_->Transact(false, [&](Connection& c) -> std::optional<Device> {
    auto r = c.Exec("SELECT account_id, salt, secret_hash FROM devices WHERE device_id = $1", {deviceId});
    if (r.rows.empty()) return std::nullopt;
    return Device{deviceId, AsInt(r.rows[0][0]), AsBytes(r.rows[0][1]), AsBytes(r.rows[0][2])};
  });
}

std::optional<int64_t> Storage::CreateAccount(const Device& device, int64_t now) {
  try {
    return pool_->Transact(true, [&](Connection& c) -> std::optional<int64_t> {
      auto known = c.Exec("SELECT 1 FROM devices WHERE device_id = $1", {device.id});
      if (!known.rows.empty()) return std::nullopt;
      int64_t id = AsInt(c.Exec("INSERT INTO accounts (created_at) VALUES ($1) RETURNING id", {now}).rows.at(0).at(0));
      c.Exec("INSERT INTO devices (device_id, account_id, salt, secret_hash, created_at) VALUES ($1, $2, $3, $4, $5)",
             {device.id, id, Blob{device.salt}, Blob{device.secretHash}, now});
      return id;
    });
  } catch (const sql::Error& e) {
    // Two first sign-ins of one device at once: the other one made it.
    if (e.kind() == sql::Error::Kind::Constraint) return std::nullopt;
    throw;
  }
}

std::optional<Account> Storage::GetAccount(int64_t accountId) {
  return pool_->Transact(false, [&](Connection& c) -> std::optional<Account> {
    auto r = c.Exec("SELECT display_name, created_at FROM accounts WHERE id = $1", {accountId});
    if (r.rows.empty()) return std::nullopt;
    return Account{accountId, NameOr(r.rows[0][0], accountId), AsInt(r.rows[0][1])};
  });
}

void Storage::SetDisplayName(int64_t accountId, const std::string& name) {
  pool_->Transact(true, [&](Connection& c) {
    c.Exec("UPDATE accounts SET display_name = $1 WHERE id = $2", {name, accountId});
  });
}

void Storage::CreateSession(const std::string& tokenHash, const Session& s, int keepPerDevice) {
  pool_->Transact(true, [&](Connection& c) {
    c.Exec("INSERT INTO sessions (token_hash, account_id, device_id, expires_at) VALUES ($1, $2, $3, $4)",
           {Blob{tokenHash}, s.accountId, s.deviceId, s.expiresAt});
    c.Exec("DELETE FROM sessions WHERE device_id = $1 AND token_hash NOT IN"
           " (SELECT token_hash FROM sessions WHERE device_id = $1 ORDER BY expires_at DESC LIMIT $2)",
           {s.deviceId, int64_t(std::max(1, keepPerDevice))});
  });
}

std::optional<Session> Storage::FindSession(const std::string& tokenHash) {
  return pool_->Transact(false, [&](Connection& c) -> std::optional<Session> {
    auto r = c.Exec("SELECT account_id, device_id, expires_at FROM sessions WHERE token_hash = $1", {Blob{tokenHash}});
    if (r.rows.empty()) return std::nullopt;
    return Session{AsInt(r.rows[0][0]), AsText(r.rows[0][1]), AsInt(r.rows[0][2])};
  });
}

void Storage::DeleteSession(const std::string& tokenHash) {
  pool_->Transact(true, [&](Connection& c) { c.Exec("DELETE FROM sessions WHERE token_hash = $1", {Blob{tokenHash}}); });
}

void Storage::PutLinkCode(const std::string& codeHash, int64_t accountId, int64_t expiresAt) {
  pool_->Transact(true, [&](Connection& c) {
    c.Exec("DELETE FROM link_codes WHERE account_id = $1", {accountId});
    c.Exec("INSERT INTO link_codes (code_hash, account_id, expires_at) VALUES ($1, $2, $3)",
           {Blob{codeHash}, accountId, expiresAt});
  });
}

Storage::Join Storage::JoinWithCode(const std::string& codeHash, const Device& device,
                                    const std::function<bool(const Device&)>& secretMatches, int64_t now) {
  auto attempt = [&]() {
    return pool_->Transact(true, [&](Connection& c) -> Join {
      auto code = c.Exec("SELECT account_id FROM link_codes WHERE code_hash = $1 AND expires_at > $2",
                         {Blob{codeHash}, now});
      if (code.rows.empty()) return {JoinOutcome::NoSuchCode, 0};
      int64_t account = AsInt(code.rows[0][0]);
      auto known = c.Exec("SELECT account_id, salt, secret_hash FROM devices WHERE device_id = $1", {device.id});
      if (!known.rows.empty()) {
        Device d{device.id, AsInt(known.rows[0][0]), AsBytes(known.rows[0][1]), AsBytes(known.rows[0][2])};
        // The code stays usable: a wrong secret must not burn the player's code.
        if (!secretMatches(d)) return {JoinOutcome::WrongSecret, 0};
        if (d.accountId != account) {
          c.Exec("UPDATE devices SET account_id = $1 WHERE device_id = $2", {account, device.id});
          c.Exec("DELETE FROM sessions WHERE device_id = $1", {device.id});
        }
      } else {
        c.Exec("INSERT INTO devices (device_id, account_id, salt, secret_hash, created_at) VALUES ($1, $2, $3, $4, $5)",
               {device.id, account, Blob{device.salt}, Blob{device.secretHash}, now});
      }
      auto used = c.Exec("DELETE FROM link_codes WHERE code_hash = $1", {Blob{codeHash}});
      // Another device took the code in the meantime.
      if (used.affected != 1) throw sql::Error(sql::Error::Kind::Retry, "link code raced");
      return {JoinOutcome::Joined, account};
    });
  };
  try {
    return attempt();
  } catch (const sql::Error& e) {
    if (e.kind() != sql::Error::Kind::Constraint) throw;
    return attempt();  // the new device was added by a join at the same moment
  }
}

void Storage::Sweep(int64_t now) {
  pool_->Transact(true, [&](Connection& c) {
    c.Exec("DELETE FROM sessions WHERE expires_at <= $1", {now});
    c.Exec("DELETE FROM link_codes WHERE expires_at <= $1", {now});
  });
}

// --- saved games -------------------------------------------------------------

std::vector<SaveMeta> Storage::ListSaves(int64_t accountId) {
  return pool_->Transact(false, [&](Connection& c) {
    auto r = c.Exec("SELECT version, played_time_ms, description, modified_at, length(data), name"
                    " FROM saved_games WHERE account_id = $1 ORDER BY name",
                    {accountId});
    std::vector<SaveMeta> out;
    for (auto& row : r.rows) out.push_back(MetaFrom(row, AsText(row[5])));
    return out;
  });
}

Save Storage::GetSave(int64_t accountId, const std::string& name, bool withData) {
  return pool_->Transact(false, [&](Connection& c) {
    Save s;
    s.meta.name = name;
    auto r = c.Exec(withData ? "SELECT version, played_time_ms, description, modified_at, length(data), data"
                               " FROM saved_games WHERE account_id = $1 AND name = $2"
                             : "SELECT version, played_time_ms, description, modified_at, length(data)"
                               " FROM saved_games WHERE account_id = $1 AND name = $2",
                    {accountId, name});
    if (r.rows.empty()) return s;
    s.meta = MetaFrom(r.rows[0], name);
    if (withData) s.data = AsBytes(r.rows[0][5]);
    return s;
  });
}

CommitResult Storage::Commit(int64_t accountId, const CommitRequest& q, int64_t now, int maxSaves) {
  CommitResult out;
  out.current.meta.name = q.name;
  auto committed = [&](int64_t version) {
    out.outcome = CommitResult::Outcome::Committed;
    out.current.meta.version = version;
    out.current.meta.playedTimeMs = q.playedTimeMs;
    out.current.meta.description = q.description;
    out.current.meta.modifiedAt = now;
    out.current.meta.size = int64_t(q.data.size());
    return out;
  };
  if (q.baseVersion > 0) {
    // The usual case, a commit on the newest version, is one statement; a
    // commit that changes nothing here (stale, a retry, a new save) takes the
    // whole way below.
    try {
      auto up = pool_->WriteStatement([&](Connection& c) {
        return c.Exec("UPDATE saved_games SET version = version + 1, played_time_ms = $3, description = $4,"
                      " modified_at = $5, data = $6, request_id = $7"
                      " WHERE account_id = $1 AND name = $2 AND version = $8 AND request_id <> $7 RETURNING version",
                      {accountId, q.name, q.playedTimeMs, q.description, now, Blob{q.data}, q.requestId,
                       q.baseVersion});
      });
      if (up.rows.size() == 1) return committed(AsInt(up.rows[0][0]));
    } catch (const sql::Error& e) {
      if (e.kind() != sql::Error::Kind::Retry) throw;
    }
  }
  for (int attempt = 0;; ++attempt) {
    try {
      return pool_->Transact(true, [&](Connection& c) {
        auto cur = c.Exec("SELECT version, played_time_ms, description, modified_at, length(data), request_id, data"
                          " FROM saved_games WHERE account_id = $1 AND name = $2",
                          {accountId, q.name});
        if (!cur.rows.empty()) {
          out.current.meta = MetaFrom(cur.rows[0], q.name);
          if (AsText(cur.rows[0][5]) == q.requestId) {
            // The answer to this request was lost on its way: the same again.
            out.outcome = CommitResult::Outcome::Replayed;
            return out;
          }
          if (out.current.meta.version != q.baseVersion) {
            out.outcome = CommitResult::Outcome::Conflict;
            out.current.data = AsBytes(cur.rows[0][6]);
            return out;
          }
          // The version condition makes a commit that raced past the read
          // above change nothing; the whole read runs again then.
          auto up = c.Exec("UPDATE saved_games SET version = version + 1, played_time_ms = $3, description = $4,"
                           " modified_at = $5, data = $6, request_id = $7"
                           " WHERE account_id = $1 AND name = $2 AND version = $8",
                           {accountId, q.name, q.playedTimeMs, q.description, now, Blob{q.data}, q.requestId,
                            q.baseVersion});
          if (up.affected != 1) throw sql::Error(sql::Error::Kind::Retry, "saved game moved on during a commit");
        } else {
          if (q.baseVersion != 0) {
            out.outcome = CommitResult::Outcome::Conflict;
            return out;
          }
          auto count = c.Exec("SELECT COUNT(*) FROM saved_games WHERE account_id = $1", {accountId});
          if (AsInt(count.rows.at(0).at(0)) >= maxSaves) {
            out.outcome = CommitResult::Outcome::TooManySaves;
            return out;
          }
          c.Exec("INSERT INTO saved_games (account_id, name, version, played_time_ms, description, modified_at, data,"
                 " request_id) VALUES ($1, $2, 1, $3, $4, $5, $6, $7)",
                 {accountId, q.name, q.playedTimeMs, q.description, now, Blob{q.data}, q.requestId});
        }
        return committed(q.baseVersion + 1);
      });
    } catch (const sql::Error& e) {
      // Two first commits of one name at once: the loser reads the winner's.
      if (e.kind() != sql::Error::Kind::Constraint || attempt >= 2) throw;
    }
  }
}

// --- leaderboards --------------------------------------------------------------

Storage::Reported Storage::ReportScore(const std::string& boardName, int64_t accountId, int64_t score, int64_t now) {
  int board = BoardId(boardName);
  for (int attempt = 0;; ++attempt) {
    try {
      return pool_->Transact(true, [&](Connection& c) -> Reported {
        auto cur = c.Exec("SELECT score FROM scores WHERE board = $1 AND account_id = $2",
                          {int64_t(board), accountId});
        bool had = !cur.rows.empty();
        int64_t old = had ? AsInt(cur.rows[0][0]) : 0;
        if (had && old >= score) return {old, false};
        // Among equal scores the earlier one ranks first.
        int64_t tiebreak = -now;
        if (had) {
          auto up = c.Exec("UPDATE scores SET score = $3, tiebreak = $4 WHERE board = $1 AND account_id = $2 AND score = $5",
                           {int64_t(board), accountId, score, tiebreak, old});
          if (up.affected != 1) throw sql::Error(sql::Error::Kind::Retry, "score moved on during a report");
        } else {
          c.Exec("INSERT INTO scores (board, account_id, score, tiebreak) VALUES ($1, $2, $3, $4)",
                 {int64_t(board), accountId, score, tiebreak});
        }
        AddToBins(c, board, old, had, score);
        return {score, true};
      });
    } catch (const sql::Error& e) {
      if (e.kind() != sql::Error::Kind::Constraint || attempt >= 2) throw;
    }
  }
}

namespace {

// At most `cap` scores of the board that meet `where`, in `order`, of which
// the first $`count` are kept. The cap is written out so that PostgreSQL
// plans one ordered index scan for any count (a count it cannot see, as a
// parameter's, it would take for a tenth of the board); the count then
// trims the rows before anything is looked up for them.
std::string Ordered(const std::string& where, const std::string& order, int cap, int count) {
  return "SELECT account_id, score, tiebreak FROM (SELECT account_id, score, tiebreak, ROW_NUMBER() OVER (ORDER BY " +
         order + ") AS i FROM (SELECT account_id, score, tiebreak FROM scores WHERE board = $1 AND " + where +
         " ORDER BY " + order + " LIMIT " + std::to_string(cap) + ") capped) numbered WHERE i <= $" +
         std::to_string(count);
}

// The whole view in one statement, so PostgreSQL answers it in one round
// trip and from one snapshot: the top rows (part 0), the player's row with
// its neighbours and their ranks (part 1) and the number of scores (part 2),
// best first within each part. The player's place comes in as scalar
// subqueries, so each neighbour list is one ordered index scan from there.
// A rank is 1 + the scores better than it, summed from the bins for each
// distinct score of the neighbours; the top rows' ranks follow from their order.
const std::string& BoardViewStatement() {
  static const std::string sql = [] {
    const std::string place = "((SELECT score FROM me), (SELECT tiebreak FROM me), (SELECT account_id FROM me))";
    const std::string down = "score DESC, tiebreak DESC, account_id DESC", up = "score, tiebreak, account_id";
    return "WITH me AS (SELECT score, tiebreak, account_id FROM scores WHERE board = $1 AND account_id = $2),"
           " top_rows AS (" + Ordered("TRUE", down, Storage::kMaxTop, 3) + "),"
           " above AS (" + Ordered("(score, tiebreak, account_id) > " + place, up, Storage::kMaxAround, 4) + "),"
           " below AS (" + Ordered("(score, tiebreak, account_id) < " + place, down, Storage::kMaxAround, 4) + "),"
           " near AS (SELECT account_id, score, tiebreak FROM above UNION ALL SELECT account_id, score, tiebreak FROM me"
           "  UNION ALL SELECT account_id, score, tiebreak FROM below),"
           " ranks AS MATERIALIZED (SELECT v.score,"
           "  1 + (SELECT COALESCE(SUM(n), 0) FROM score_bins WHERE board = $1 AND level = 1 AND bin > (v.score >> 16))"
           "  + (SELECT COALESCE(SUM(n), 0) FROM score_bins WHERE board = $1 AND level = 0 AND bin > (v.score >> 6)"
           "     AND bin < ((v.score >> 16) + 1) * 1024)"
           "  + (SELECT COUNT(*) FROM scores WHERE board = $1 AND score > v.score AND score < ((v.score >> 6) + 1) * 64)"
           "  AS r FROM (SELECT DISTINCT score FROM near) v)"
           " SELECT 0 AS part, account_id, score, tiebreak,"
           "  (SELECT display_name FROM accounts WHERE id = top_rows.account_id), CAST(0 AS BIGINT) FROM top_rows"
           " UNION ALL SELECT 1, account_id, score, tiebreak,"
           "  (SELECT display_name FROM accounts WHERE id = near.account_id),"
           "  CAST((SELECT r FROM ranks k WHERE k.score = near.score) AS BIGINT) FROM near"
           " UNION ALL SELECT 2, 0, CAST((SELECT COALESCE(SUM(n), 0) FROM score_bins WHERE board = $1 AND level = 1)"
           "  AS BIGINT), 0, NULL, CAST(0 AS BIGINT)"
           " ORDER BY 1, 3 DESC, 4 DESC, 2 DESC";
  }();
  return sql;
}

}  // namespace

static_assert(kFineShift == 6 && kCoarseShift == 16 && kFinePerCoarse == 1024, "the statement spells the bins out");

BoardView Storage::LoadBoard(const std::string& boardName, int64_t accountId, int top, int around) {
  int board = BoardId(boardName);
  const std::vector<Value> params{int64_t(board), accountId, int64_t(std::clamp(top, 0, kMaxTop)),
                                  int64_t(std::clamp(around, 0, kMaxAround))};
  std::vector<sql::Row> rows =
      pool_->Transact(false, [&](Connection& c) { return c.Exec(BoardViewStatement(), params).rows; });
  BoardView view;
  for (const sql::Row& r : rows) {
    int64_t part = AsInt(r[0]);
    if (part == 2) {
      view.total = AsInt(r[2]);
      continue;
    }
    ScoreRow s;
    s.accountId = AsInt(r[1]);
    s.score = AsInt(r[2]);
    s.displayName = NameOr(r[4], s.accountId);
    s.rank = AsInt(r[5]);
    if (part == 0) {
      // The best rows hold every score better than theirs: a rank is the
      // place of the first row with that score.
      size_t i = view.top.size();
      s.rank = i > 0 && s.score == view.top[i - 1].score ? view.top[i - 1].rank : int64_t(i) + 1;
      view.top.push_back(std::move(s));
    } else {
      if (s.accountId == accountId) view.player = s;
      view.around.push_back(std::move(s));
    }
  }
  return view;
}

// --- achievements ----------------------------------------------------------------

Achievement Storage::ReportProgress(int64_t accountId, const std::string& id, double progress, int64_t now) {
  return pool_->Transact(true, [&](Connection& c) {
    Value unlocked = progress >= 100.0 ? Value(now) : Value(std::monostate{});
    c.Exec("INSERT INTO achievements (account_id, achievement, progress, unlocked_at, updated_at)"
           " VALUES ($1, $2, $3, $4, $5) ON CONFLICT (account_id, achievement) DO UPDATE SET"
           " progress = excluded.progress, unlocked_at = COALESCE(achievements.unlocked_at, excluded.unlocked_at),"
           " updated_at = excluded.updated_at WHERE achievements.progress < excluded.progress",
           {accountId, id, progress, unlocked, now});
    auto r = c.Exec("SELECT progress, unlocked_at FROM achievements WHERE account_id = $1 AND achievement = $2",
                    {accountId, id});
    Achievement a{id, AsDouble(r.rows.at(0)[0]), std::nullopt};
    if (!IsNull(r.rows[0][1])) a.unlockedAt = AsInt(r.rows[0][1]);
    return a;
  });
}

std::vector<Achievement> Storage::ListAchievements(int64_t accountId) {
  return pool_->Transact(false, [&](Connection& c) {
    auto r = c.Exec("SELECT achievement, progress, unlocked_at FROM achievements WHERE account_id = $1 ORDER BY achievement",
                    {accountId});
    std::vector<Achievement> out;
    for (auto& row : r.rows) {
      Achievement a{AsText(row[0]), AsDouble(row[1]), std::nullopt};
      if (!IsNull(row[2])) a.unlockedAt = AsInt(row[2]);
      out.push_back(std::move(a));
    }
    return out;
  });
}

}  // namespace wz::server
