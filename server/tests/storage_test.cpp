// The storage's rules, the same cases on SQLite and on PostgreSQL.
#include "storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "backends.h"
#include "migrations.h"
#include "secrets.h"

namespace wz::server::test {
namespace {

constexpr const char* kBoard = "board";

template <class B>
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WOBBLE_OPEN_BACKEND(backend_, address_);
    storage_ = OpenStorage(address_, {kBoard, "other"});
  }
  int64_t NewAccount(const std::string& device = "") {
    Device d{device.empty() ? "device-" + std::to_string(++devices_) + "-xxxxxxxx" : device, 0, "salt", "hash"};
    return *storage_->CreateAccount(d, 1000);
  }

  B backend_;
  std::string address_;
  std::unique_ptr<Storage> storage_;
  int devices_ = 0;
};

TYPED_TEST_SUITE(StorageTest, Backends, BackendNames);

TYPED_TEST(StorageTest, MigrationsRunOnceEach) {
  // SetUp applied every step; a second start applies none and changes nothing.
  EXPECT_EQ(this->storage_->Migrate(), 0);
  auto again = OpenStorage(this->address_, {kBoard});
  EXPECT_EQ(again->Migrate(), 0);
  auto rows = again->pool().Transact(false, [](sql::Connection& c) {
    return c.Exec("SELECT version, COUNT(*) FROM schema_migrations GROUP BY version ORDER BY version").rows;
  });
  ASSERT_EQ(rows.size(), size_t(SchemaVersion()));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(sql::AsInt(rows[i][0]), int64_t(i) + 1);
    EXPECT_EQ(sql::AsInt(rows[i][1]), 1);
  }
}

TYPED_TEST(StorageTest, AccountsDevicesAndSessions) {
  Storage& s = *this->storage_;
  Device d{"device-one-xxxxxxxxxx", 0, "salt", "hash"};
  auto id = s.CreateAccount(d, 1000);
  ASSERT_TRUE(id);
  // The same device again (a sign-in racing the first) makes no second account.
  EXPECT_FALSE(s.CreateAccount(d, 1001));
  auto found = s.FindDevice(d.id);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->accountId, *id);
  EXPECT_EQ(found->salt, "salt");
  EXPECT_EQ(found->secretHash, "hash");
  EXPECT_FALSE(s.FindDevice("device-unknown-xxxxx"));

  EXPECT_EQ(s.GetAccount(*id)->displayName, "Player " + std::to_string(*id));
  s.SetDisplayName(*id, "Ayşe");
  EXPECT_EQ(s.GetAccount(*id)->displayName, "Ayşe");

  // A device keeps its newest sessions only.
  for (int i = 1; i <= 5; ++i) s.CreateSession("token" + std::to_string(i), {*id, d.id, 10'000 + i}, 4);
  EXPECT_FALSE(s.FindSession("token1"));
  for (int i = 2; i <= 5; ++i) EXPECT_TRUE(s.FindSession("token" + std::to_string(i))) << i;
  EXPECT_EQ(s.FindSession("token5")->expiresAt, 10'005);
  s.DeleteSession("token5");
  EXPECT_FALSE(s.FindSession("token5"));
  s.Sweep(10'003);
  EXPECT_FALSE(s.FindSession("token3"));
  EXPECT_TRUE(s.FindSession("token4"));
}

TYPED_TEST(StorageTest, LinkCodeJoinsADeviceOnce) {
  Storage& s = *this->storage_;
  int64_t first = this->NewAccount("device-first-xxxxxxx");
  int64_t second = this->NewAccount("device-second-xxxxxx");
  auto always = [](const Device&) { return true; };
  auto never = [](const Device&) { return false; };

  s.PutLinkCode("code-a", first, 5000);
  // A new code replaces the account's old one.
  s.PutLinkCode("code-b", first, 5000);
  EXPECT_EQ(s.JoinWithCode("code-a", {"device-new-xxxxxxxxx", 0, "s", "h"}, always, 1000).outcome,
            Storage::JoinOutcome::NoSuchCode);

  // A known device with the wrong secret leaves the code usable.
  EXPECT_EQ(s.JoinWithCode("code-b", {"device-second-xxxxxx", 0, "", ""}, never, 1000).outcome,
            Storage::JoinOutcome::WrongSecret);
  s.CreateSession("second-token", {second, "device-second-xxxxxx", 9000}, 4);
  auto joined = s.JoinWithCode("code-b", {"device-second-xxxxxx", 0, "", ""}, always, 1000);
  EXPECT_EQ(joined.outcome, Storage::JoinOutcome::Joined);
  EXPECT_EQ(joined.accountId, first);
  EXPECT_EQ(s.FindDevice("device-second-xxxxxx")->accountId, first);
  // The device's sessions of its old account end with the move.
  EXPECT_FALSE(s.FindSession("second-token"));
  // Used once, the code is gone.
  EXPECT_EQ(s.JoinWithCode("code-b", {"device-third-xxxxxxx", 0, "s", "h"}, always, 1000).outcome,
            Storage::JoinOutcome::NoSuchCode);

  // A new device joins with its own salt and hash; an expired code joins nobody.
  s.PutLinkCode("code-c", first, 5000);
  EXPECT_EQ(s.JoinWithCode("code-c", {"device-late-xxxxxxxxx", 0, "s", "h"}, always, 5000).outcome,
            Storage::JoinOutcome::NoSuchCode);
  s.PutLinkCode("code-d", first, 9000);
  EXPECT_EQ(s.JoinWithCode("code-d", {"device-fourth-xxxxxx", 0, "s4", "h4"}, always, 5000).outcome,
            Storage::JoinOutcome::Joined);
  auto fourth = s.FindDevice("device-fourth-xxxxxx");
  EXPECT_EQ(fourth->accountId, first);
  EXPECT_EQ(fourth->salt, "s4");
  EXPECT_EQ(fourth->secretHash, "h4");
}

TYPED_TEST(StorageTest, CommitsBuildOnTheVersionRead) {
  Storage& s = *this->storage_;
  int64_t me = this->NewAccount();
  using O = CommitResult::Outcome;
  EXPECT_EQ(s.GetSave(me, "slot", true).meta.version, 0);

  auto r1 = s.Commit(me, {"slot", 0, "request-1", 1500, "first", "bytes-1"}, 2000, 8);
  EXPECT_EQ(r1.outcome, O::Committed);
  EXPECT_EQ(r1.current.meta.version, 1);

  // Another device built on "no version yet" too: refused with the newer one.
  auto stale = s.Commit(me, {"slot", 0, "request-2", 900, "other", "bytes-2"}, 2100, 8);
  EXPECT_EQ(stale.outcome, O::Conflict);
  EXPECT_EQ(stale.current.meta.version, 1);
  EXPECT_EQ(stale.current.meta.playedTimeMs, 1500);
  EXPECT_EQ(stale.current.meta.description, "first");
  EXPECT_EQ(stale.current.data, "bytes-1");

  auto r2 = s.Commit(me, {"slot", 1, "request-3", 2500, "second", "bytes-3"}, 2200, 8);
  EXPECT_EQ(r2.outcome, O::Committed);
  EXPECT_EQ(r2.current.meta.version, 2);
  // The same request again (its answer was lost): the same version, nothing doubled.
  auto again = s.Commit(me, {"slot", 1, "request-3", 2500, "second", "bytes-3"}, 2300, 8);
  EXPECT_EQ(again.outcome, O::Replayed);
  EXPECT_EQ(again.current.meta.version, 2);

  Save now = s.GetSave(me, "slot", true);
  EXPECT_EQ(now.meta.version, 2);
  EXPECT_EQ(now.meta.playedTimeMs, 2500);
  EXPECT_EQ(now.meta.description, "second");
  EXPECT_EQ(now.meta.modifiedAt, 2200);
  EXPECT_EQ(now.meta.size, 7);
  EXPECT_EQ(now.data, "bytes-3");
  EXPECT_TRUE(s.GetSave(me, "slot", false).data.empty());

  // Each account has its own saves, and a bounded number of them.
  int64_t other = this->NewAccount();
  EXPECT_EQ(s.GetSave(other, "slot", true).meta.version, 0);
  EXPECT_EQ(s.Commit(me, {"two", 0, "request-4", 0, "", "x"}, 2400, 2).outcome, O::Committed);
  EXPECT_EQ(s.Commit(me, {"three", 0, "request-5", 0, "", "x"}, 2400, 2).outcome, O::TooManySaves);
  auto list = s.ListSaves(me);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "slot");
  EXPECT_EQ(list[1].name, "two");
  EXPECT_TRUE(s.ListSaves(other).empty());
}

TYPED_TEST(StorageTest, BestScoresAndTheRowsAroundAPlayer) {
  Storage& s = *this->storage_;
  std::vector<int64_t> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(this->NewAccount());
  // Scores 500, 400, 400 (the earlier first), 300, 200, 100.
  int64_t scores[] = {300, 400, 500, 100, 400, 200};
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(s.ReportScore(kBoard, ids[size_t(i)], scores[i], 100 + i).improved);
  // A lower score changes nothing.
  auto lower = s.ReportScore(kBoard, ids[2], 50, 200);
  EXPECT_FALSE(lower.improved);
  EXPECT_EQ(lower.best, 500);
  EXPECT_FALSE(s.ReportScore(kBoard, ids[2], 500, 201).improved);

  BoardView v = s.LoadBoard(kBoard, ids[0], 3, 1);
  EXPECT_EQ(v.total, 6);
  ASSERT_EQ(v.top.size(), 3u);
  EXPECT_EQ(v.top[0].accountId, ids[2]);
  EXPECT_EQ(v.top[0].rank, 1);
  EXPECT_EQ(v.top[1].accountId, ids[1]);  // 400 reported earlier than ids[4]'s
  EXPECT_EQ(v.top[2].accountId, ids[4]);
  EXPECT_EQ(v.top[1].rank, 2);
  EXPECT_EQ(v.top[2].rank, 2);  // ties share a rank
  ASSERT_EQ(v.around.size(), 3u);
  EXPECT_EQ(v.around[0].accountId, ids[4]);
  EXPECT_EQ(v.around[1].accountId, ids[0]);
  EXPECT_EQ(v.around[2].accountId, ids[5]);
  EXPECT_EQ(v.around[1].rank, 4);
  EXPECT_EQ(v.around[2].rank, 5);
  ASSERT_TRUE(v.player);
  EXPECT_EQ(v.player->rank, 4);
  EXPECT_EQ(v.player->score, 300);

  // Better is better: the lowest climbs to the top.
  EXPECT_TRUE(s.ReportScore(kBoard, ids[3], 900, 300).improved);
  BoardView w = s.LoadBoard(kBoard, ids[3], 1, 2);
  EXPECT_EQ(w.top[0].accountId, ids[3]);
  EXPECT_EQ(w.player->rank, 1);
  ASSERT_EQ(w.around.size(), 3u);  // nobody above the first
  EXPECT_EQ(w.around[1].accountId, ids[2]);

  // Boards are apart; a player without a score has no row.
  EXPECT_EQ(s.LoadBoard("other", ids[0], 10, 3).total, 0);
  int64_t newcomer = this->NewAccount();
  BoardView n = s.LoadBoard(kBoard, newcomer, 2, 3);
  EXPECT_FALSE(n.player);
  EXPECT_TRUE(n.around.empty());
  EXPECT_EQ(n.top.size(), 2u);
}

TYPED_TEST(StorageTest, RanksAgreeWithCountingEveryBetterScore) {
  // Scores across many bins, wide and narrow, with ties, and improvements
  // that move players between bins.
  Storage& s = *this->storage_;
  std::mt19937 rng(7);
  std::vector<int64_t> ids;
  std::map<int64_t, int64_t> best;
  for (int i = 0; i < 120; ++i) ids.push_back(this->NewAccount());
  auto draw = [&]() -> int64_t {
    switch (rng() % 4) {
      case 0: return rng() % 64;                  // one fine bin
      case 1: return rng() % 5000;                // many fine bins of one coarse bin
      case 2: return 60000 + rng() % 20000;       // across a coarse edge
      default: return int64_t(rng() % 3) * 1'000'000;  // far apart, tied
    }
  };
  for (int round = 0; round < 3; ++round)
    for (int64_t id : ids) {
      int64_t sc = draw();
      s.ReportScore(kBoard, id, sc, 1000 * round + id);
      best[id] = std::max(best[id], sc);
    }
  for (size_t i = 0; i < ids.size(); i += 7) {
    int64_t id = ids[i];
    int64_t better = 0;
    for (auto& [other, sc] : best) better += sc > best[id];
    BoardView v = s.LoadBoard(kBoard, id, 0, 2);
    ASSERT_TRUE(v.player);
    EXPECT_EQ(v.player->score, best[id]);
    EXPECT_EQ(v.player->rank, better + 1) << "account " << id << " score " << best[id];
    for (auto& row : v.around) {
      int64_t above = 0;
      for (auto& [other, sc] : best) above += sc > row.score;
      EXPECT_EQ(row.rank, above + 1);
    }
    EXPECT_EQ(v.total, int64_t(ids.size()));
  }
  // The most a view gives, for a player in the middle: every row of it in
  // the board's order, each rank as counted.
  std::vector<std::pair<int64_t, int64_t>> order;  // (score, account), best last
  for (auto& [id, sc] : best) order.emplace_back(sc, id);
  std::sort(order.begin(), order.end());
  BoardView full = s.LoadBoard(kBoard, order[order.size() / 2].second, Storage::kMaxTop, Storage::kMaxAround);
  ASSERT_EQ(full.top.size(), size_t(Storage::kMaxTop));
  ASSERT_EQ(full.around.size(), size_t(2 * Storage::kMaxAround + 1));
  EXPECT_EQ(full.around[Storage::kMaxAround].accountId, order[order.size() / 2].second);
  for (size_t i = 1; i < full.top.size(); ++i) EXPECT_GE(full.top[i - 1].score, full.top[i].score);
  for (size_t i = 1; i < full.around.size(); ++i) EXPECT_GE(full.around[i - 1].score, full.around[i].score);
  for (auto& row : full.around) {
    int64_t above = 0;
    for (auto& [other, sc] : best) above += sc > row.score;
    EXPECT_EQ(row.rank, above + 1);
  }
}

TYPED_TEST(StorageTest, AchievementProgressOnlyGrows) {
  Storage& s = *this->storage_;
  int64_t me = this->NewAccount();
  EXPECT_DOUBLE_EQ(s.ReportProgress(me, "a", 40, 100).progress, 40);
  Achievement back = s.ReportProgress(me, "a", 20, 200);
  EXPECT_DOUBLE_EQ(back.progress, 40);
  EXPECT_FALSE(back.unlockedAt);
  Achievement done = s.ReportProgress(me, "a", 100, 300);
  EXPECT_EQ(done.unlockedAt, 300);
  // Unlocking again is the same unlock.
  EXPECT_EQ(s.ReportProgress(me, "a", 100, 400).unlockedAt, 300);
  s.ReportProgress(me, "b", 100, 500);
  auto list = s.ListAchievements(me);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "a");
  EXPECT_EQ(list[1].unlockedAt, 500);
  EXPECT_TRUE(s.ListAchievements(this->NewAccount()).empty());
}

}  // namespace
}  // namespace wz::server::test
