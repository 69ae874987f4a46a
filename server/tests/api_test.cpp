// The API over real HTTP on 127.0.0.1, on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include "server_fixture.h"

namespace wz::server::test {
namespace {

using nlohmann::json;

// Each test runs once for each backend type B, and every run gets its own database and its own
// server, so no test sees another's accounts or scores.
template <class B>
class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed open returns from SetUp here and leaves server_ null. GoogleTest then
    // leaves out the test body, so the bodies can use *server_ unchecked.
    WOBBLE_OPEN_BACKEND(backend_, address_);
    storage_ = OpenStorage(address_, {"board"});
    server_ = std::make_unique<RunningServer>(*storage_, MakeConfig());
  }
  // SetUp calls this after construction is complete, so an override in a derived fixture takes
  // effect. A call from the constructor would reach this version only.
  virtual ::wz::server::Config MakeConfig() { return TestConfig(); }
  // Id and secret follow from the name, so the same name twice in one test is the same device and
  // the same account. EXPECT is used because ASSERT cannot return from a function with a result.
  Device SignedIn(const std::string& name) {
    Device d("device-" + name + "-0123456789", "secret-" + name + "-0123456789abcdefghijklmnop");
    EXPECT_EQ(server_->SignIn(d).status, 200);
    return d;
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // server goes before the storage it refers to, and the storage before the backend, which may
  // delete the database's folder.
  B backend_;
  std::string address_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<RunningServer> server_;
};

// BackendNames puts the backend into the test's name, as in ApiTest/Sqlite, where GoogleTest would
// otherwise show a bare index.
TYPED_TEST_SUITE(ApiTest, Backends, BackendNames);

TYPED_TEST(ApiTest, SignInMakesAnAccountOnceAndChecksTheSecret) {
  // The base class depends on the type parameter here, so its members are found only through
  // this->.
  RunningServer& s = *this->server_;
  Device d("device-phone-0123456789", "secret-phone-0123456789abcdefghijklmnop");
  Answer first = s.SignIn(d);
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_TRUE(first.body["created"]);
  EXPECT_EQ(first.body["token"].get<std::string>().size(), 43u);
  // An exact comparison works because the server reads the same clock as the test, and nothing
  // advances it between the sign-in and this line.
  EXPECT_EQ(first.body["expiresAtUnixMs"], s.now() + 24 * 3600 * 1000);
  // Kept aside because the next sign-in overwrites d.token.
  std::string firstToken = d.token;

  Answer again = s.SignIn(d);
  ASSERT_EQ(again.status, 200);
  EXPECT_FALSE(again.body["created"]);
  EXPECT_NE(d.token, firstToken);
  EXPECT_EQ(s.Call("GET", "/v1/me", "", d.token).body["displayName"], first.body["account"]["displayName"]);
  // Both sessions of the device work.
  EXPECT_EQ(s.Call("GET", "/v1/me", "", firstToken).status, 200);

  // A known id with another secret has to be refused. It must neither open the account nor make a
  // second one.
  Device thief(d.id, "secret-guessed-0123456789abcdefghijklmnop");
  Answer refused = s.SignIn(thief);
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.Code(), "wrong_secret");
  // The secret is stored as a salted hash, never as itself.
  auto device = this->storage_->FindDevice(d.id);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->secretHash, secrets::SaltedHash(device->salt, d.secret));
  EXPECT_EQ(device->salt.size(), 16u);
  // A session is filed under the SHA-256 of its token, so looking it up by the token itself finds
  // nothing, and by the hash finds it.
  EXPECT_FALSE(this->storage_->FindSession(d.token) && true);
  EXPECT_TRUE(this->storage_->FindSession(secrets::Sha256(d.token)));
}

TYPED_TEST(ApiTest, SessionsExpireAndSigningOutEndsOne) {
  RunningServer& s = *this->server_;
  Device d = this->SignedIn("expiry");
  // At 86,399,999 ms the token still works. One millisecond later the clock equals the expiry time
  // and the token is refused, so the end is exclusive. It also shows that using a session does not
  // prolong it.
  s.Advance(24 * 3600 * 1000 - 1);
  EXPECT_EQ(s.Call("GET", "/v1/me", "", d.token).status, 200);
  s.Advance(1);
  Answer late = s.Call("GET", "/v1/me", "", d.token);
  EXPECT_EQ(late.status, 401);
  EXPECT_EQ(late.Code(), "token_expired");

  ASSERT_EQ(s.SignIn(d).status, 200);
  EXPECT_EQ(s.Call("DELETE", "/v1/sessions/current", "", d.token).status, 200);
  Answer gone = s.Call("GET", "/v1/me", "", d.token);
  EXPECT_EQ(gone.status, 401);
  // A session that was signed out is unknown to the server, while one that ran out is still
  // recognised, hence the two different codes for the same status 401.
  EXPECT_EQ(gone.Code(), "unauthorized");
}

TYPED_TEST(ApiTest, ALinkCodeBringsASecondDeviceIntoTheAccount) {
  RunningServer& s = *this->server_;
  // Both devices begin with an account of their own. The name and the save given to the desktop's
  // account are what later prove that the browser moved into it.
  Device desktop = this->SignedIn("desktop");
  Device browser = this->SignedIn("browser");
  ASSERT_EQ(s.Call("PUT", "/v1/me", json{{"displayName", "Zoe"}}.dump(), desktop.token).status, 200);
  ASSERT_EQ(s.Call("PUT", "/v1/saves/default_save_jelly", CommitBody(0, "request-desk-1", 5000, "desk"), desktop.token)
                .status,
            200);

  Answer code = s.Call("POST", "/v1/link-codes", "", desktop.token);
  ASSERT_EQ(code.status, 200) << code.raw;
  std::string shown = code.body["code"];
  // Four characters, a dash at index 4 and four more make nine.
  EXPECT_EQ(shown.size(), 9u);
  EXPECT_EQ(shown[4], '-');
  EXPECT_EQ(code.body["expiresAtUnixMs"], s.now() + 10 * 60 * 1000);

  // Typed in lower case without the dash, as a player might.
  std::string typed = shown.substr(0, 4) + shown.substr(5);
  for (char& c : typed) c = char(std::tolower(c));
  // Joining needs no session token: the id and secret identify the device, and the code picks the
  // account.
  auto join = [&](const Device& d, const std::string& c) {
    return s.Call("POST", "/v1/link-codes/join",
                  json{{"code", c}, {"deviceId", d.id}, {"deviceSecret", d.secret}}.dump());
  };
  Answer joined = join(browser, typed);
  ASSERT_EQ(joined.status, 200) << joined.raw;
  EXPECT_EQ(joined.body["account"]["displayName"], "Zoe");
  std::string browserToken = joined.body["token"];
  Answer data = s.Call("GET", "/v1/saves/default_save_jelly/data", "", browserToken);
  EXPECT_EQ(data.body["version"], 1);
  EXPECT_EQ(data.body["data"], secrets::Base64Encode("desk"));
  // The browser's old session belonged to its old account, and ends.
  EXPECT_EQ(s.Call("GET", "/v1/me", "", browser.token).status, 401);
  // Signing in again later finds the browser in the joined account.
  ASSERT_EQ(s.SignIn(browser).status, 200);
  // This is the same field that was answered with 401 above. It works now because signing in
  // replaced the token in it.
  EXPECT_EQ(s.Call("GET", "/v1/me", "", browser.token).body["displayName"], "Zoe");

  // A code serves once, and only for its ten minutes.
  Device tablet("device-tablet-0123456789", "secret-tablet-0123456789abcdefghijklmnop");
  // The browser spent this code in its lower-case form without the dash. The form with the dash
  // counts as the same code, so it is spent too.
  EXPECT_EQ(join(tablet, shown).Code(), "invalid_code");
  std::string second = s.Call("POST", "/v1/link-codes", "", desktop.token).body["code"];
  s.Advance(10 * 60 * 1000);
  // The clock stands exactly at the expiry time, which already counts as expired. Spent, expired
  // and malformed codes share one error code, so the answer does not tell them apart.
  Answer expired = join(tablet, second);
  EXPECT_EQ(expired.status, 404);
  EXPECT_EQ(expired.Code(), "invalid_code");
  EXPECT_EQ(join(tablet, "not a code").Code(), "invalid_code");
}

TYPED_TEST(ApiTest, SavedGamesAreVersionedAndAStaleCommitGetsTheNewerOne) {
  RunningServer& s = *this->server_;
  Device a = this->SignedIn("first");
  Answer open = s.Call("GET", "/v1/saves/default_save_jelly", "", a.token);
  ASSERT_EQ(open.status, 200);
  // A save that was never written reads as version 0 with status 200, not as a 404. That gives the
  // client the base version for its first commit, while the list leaves the name out.
  EXPECT_EQ(open.body["version"], 0);
  EXPECT_EQ(s.Call("GET", "/v1/saves", "", a.token).body["saves"].size(), 0u);

  Answer c1 = s.Call("PUT", "/v1/saves/default_save_jelly", CommitBody(0, "request-0001", 61000, "one", "Saved at 1"),
                     a.token);
  ASSERT_EQ(c1.status, 200) << c1.raw;
  EXPECT_EQ(c1.body["version"], 1);
  EXPECT_EQ(c1.body["playedTimeMs"], 61000);
  EXPECT_EQ(c1.body["description"], "Saved at 1");
  EXPECT_EQ(c1.body["modifiedUnixMs"], s.now());
  // The size counts the bytes of "one" before encoding. Its Base64 text would have four
  // characters.
  EXPECT_EQ(c1.body["size"], 3);

  // A new request id on base 0, while version 1 is stored, is a conflict. The refusal carries the
  // whole stored save, so the client can settle the matter without another read.
  Answer stale = s.Call("PUT", "/v1/saves/default_save_jelly", CommitBody(0, "request-0002", 1000, "two"), a.token);
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.Code(), "version_conflict");
  EXPECT_EQ(stale.body["current"]["version"], 1);
  EXPECT_EQ(stale.body["current"]["playedTimeMs"], 61000);
  EXPECT_EQ(stale.body["current"]["data"], secrets::Base64Encode("one"));

  // The client settles and commits on the version it was shown.
  Answer c2 = s.Call("PUT", "/v1/saves/default_save_jelly", CommitBody(1, "request-0003", 62000, "three"), a.token);
  EXPECT_EQ(c2.body["version"], 2);
  // Its answer lost, the client sends the same request again: same version.
  Answer retry = s.Call("PUT", "/v1/saves/default_save_jelly", CommitBody(1, "request-0003", 62000, "three"), a.token);
  // Only the repeated request id makes this succeed. Judged by its base alone, 1 against the
  // stored 2, it would be a conflict.
  EXPECT_EQ(retry.status, 200);
  EXPECT_EQ(retry.body["version"], 2);
  Answer read = s.Call("GET", "/v1/saves/default_save_jelly/data", "", a.token);
  EXPECT_EQ(read.body["version"], 2);
  EXPECT_EQ(read.body["data"], secrets::Base64Encode("three"));
  Answer list = s.Call("GET", "/v1/saves", "", a.token);
  // Two stored commits under one name make one entry, at its latest version.
  ASSERT_EQ(list.body["saves"].size(), 1u);
  EXPECT_EQ(list.body["saves"][0]["name"], "default_save_jelly");
  EXPECT_EQ(list.body["saves"][0]["version"], 2);
}

TYPED_TEST(ApiTest, TheLeaderboardShowsOtherPlayersAndMarksThisOne) {
  RunningServer& s = *this->server_;
  Device a = this->SignedIn("alice"), b = this->SignedIn("bob"), c = this->SignedIn("carol");
  s.Call("PUT", "/v1/me", json{{"displayName", "Alice"}}.dump(), a.token);
  s.Call("PUT", "/v1/me", json{{"displayName", "Bob"}}.dump(), b.token);
  auto report = [&](const Device& d, int64_t score) {
    return s.Call("PUT", "/v1/leaderboards/board/scores/me", json{{"score", score}}.dump(), d.token);
  };
  EXPECT_EQ(report(a, 120).body["improved"], true);
  report(b, 300);
  report(c, 50);
  // A score below the player's best is accepted but changes nothing: 10 after 300 leaves 300, and
  // the answer reports the best score, not the one sent.
  Answer lower = report(b, 10);
  EXPECT_EQ(lower.body["improved"], false);
  EXPECT_EQ(lower.body["bestScore"], 300);

  // The scores are now 300, 120 and 50. top=2 takes Bob and Alice. around=1 takes one row on each
  // side of Alice at rank 2, which gives ranks 1 to 3.
  Answer board = s.Call("GET", "/v1/leaderboards/board/scores?top=2&around=1", "", a.token);
  ASSERT_EQ(board.status, 200) << board.raw;
  // The total counts everyone on the board, however few rows were asked for.
  EXPECT_EQ(board.body["total"], 3);
  ASSERT_EQ(board.body["top"].size(), 2u);
  EXPECT_EQ(board.body["top"][0]["displayName"], "Bob");
  EXPECT_EQ(board.body["top"][0]["rank"], 1);
  EXPECT_EQ(board.body["top"][0]["isThisPlayer"], false);
  EXPECT_EQ(board.body["top"][1]["displayName"], "Alice");
  EXPECT_EQ(board.body["top"][1]["isThisPlayer"], true);
  ASSERT_EQ(board.body["around"].size(), 3u);
  EXPECT_EQ(board.body["around"][2]["rank"], 3);
  EXPECT_EQ(board.body["player"]["rank"], 2);
  EXPECT_EQ(board.body["player"]["score"], 120);
  // SetUp registered "board" alone. A name that is not registered is not found, where it might
  // have been answered as an empty board.
  EXPECT_EQ(s.Call("GET", "/v1/leaderboards/nope/scores", "", a.token).status, 404);
}

TYPED_TEST(ApiTest, AchievementsSettingsAndHealth) {
  RunningServer& s = *this->server_;
  Device a = this->SignedIn("achiever");
  Answer unlock = s.Call("PUT", "/v1/achievements/ach-2", json{{"progress", 100}}.dump(), a.token);
  ASSERT_EQ(unlock.status, 200) << unlock.raw;
  EXPECT_EQ(unlock.body["unlocked"], true);
  EXPECT_EQ(unlock.body["unlockedUnixMs"], s.now());
  // Without this step a rewritten unlock time would equal the first one, and the check below could
  // not tell them apart.
  s.Advance(5000);
  // Idempotent: the first unlock's time stays.
  EXPECT_EQ(s.Call("PUT", "/v1/achievements/ach-2", json{{"progress", 100}}.dump(), a.token).body["unlockedUnixMs"],
            s.now() - 5000);
  s.Call("PUT", "/v1/achievements/ach-3", json{{"progress", 37.5}}.dump(), a.token);
  Answer list = s.Call("GET", "/v1/achievements", "", a.token);
  ASSERT_EQ(list.body["achievements"].size(), 3u);
  // Nothing was ever reported for ach-1, yet it is listed as locked. The list covers the known
  // achievements, not just those with progress, and an id outside them, such as ach-9, gives 404.
  EXPECT_EQ(list.body["achievements"][0]["id"], "ach-1");
  EXPECT_EQ(list.body["achievements"][0]["unlocked"], false);
  EXPECT_EQ(list.body["achievements"][1]["unlocked"], true);
  EXPECT_DOUBLE_EQ(list.body["achievements"][2]["progress"].get<double>(), 37.5);
  EXPECT_EQ(s.Call("PUT", "/v1/achievements/ach-9", json{{"progress", 100}}.dump(), a.token).status, 404);

  // Settings and health answer without a token.
  Answer settings = s.Call("GET", "/v1/settings");
  ASSERT_EQ(settings.status, 200);
  // Comparing the raw text also fixes the order of the keys and the absence of spaces, which a
  // comparison of parsed JSON would let change.
  EXPECT_EQ(settings.raw, R"({"show_ads_helloween":false,"time_ad_helloween":60})");
  Answer health = s.Call("GET", "/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body["status"], "ok");
}

TYPED_TEST(ApiTest, TheLogHasALinePerRequestAndNoSecret) {
  RunningServer& s = *this->server_;
  Device a = this->SignedIn("logged");
  std::string code = s.Call("POST", "/v1/link-codes", "", a.token).body["code"];
  Device b("device-second-0123456789", "secret-second-0123456789abcdefghijklmnop");
  Answer joined = s.Call("POST", "/v1/link-codes/join",
                         json{{"code", code}, {"deviceId", b.id}, {"deviceSecret", b.secret}}.dump());
  std::string joinedToken = joined.body["token"];
  // The token also goes into the query string here, so a log that wrote the full request target
  // would show it.
  s.Call("GET", "/v1/me?token=" + a.token, "", a.token);
  std::string log = s.Log();
  int lines = 0;
  for (char ch : log) lines += ch == '\n';
  // The four requests are the sign-in, the link code, the join and this last read.
  EXPECT_EQ(lines, 4) << log;
  // The link code is searched for with and without its dash, since finding one form says nothing
  // about the other.
  for (const std::string& secret : {a.token, a.secret, code, code.substr(0, 4) + code.substr(5), b.secret, joinedToken})
    EXPECT_EQ(log.find(secret), std::string::npos) << "the log shows " << secret << ":\n" << log;
  // The lines do carry method, path and status, so the searches above did not pass merely because
  // the log was empty.
  EXPECT_NE(log.find("POST /v1/link-codes/join 200"), std::string::npos) << log;
}

// The limits are small here so a test can reach them.
class RateLimitTest : public ApiTest<SqliteBackend> {
 protected:
  ::wz::server::Config MakeConfig() override {
    // Each pair acts as the tokens that come back per second and the most that can be held. {1, 5}
    // allows five requests at once and then one each second.
    auto c = TestConfig();
    c.perAccount = {1, 5};
    c.perAddress = {1, 12};
    c.signInPerAddress = {1, 3};
    return c;
  }
};

TEST_F(RateLimitTest, AnswersTooManyRequestsUntilTokensComeBack) {
  RunningServer& s = *this->server_;
  Device a = this->SignedIn("limited");
  // The clock stands still, so these five calls empty the account's bucket. All five pass, which
  // shows that the sign-in before them was not charged to it.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(s.Call("GET", "/v1/me", "", a.token).status, 200) << i;
  Answer limited = s.Call("GET", "/v1/me", "", a.token);
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.Code(), "rate_limited");
  EXPECT_EQ(limited.headers.find("Retry-After")->second, "1");
  // 1000 ms at one token per second brings back exactly the one request made next.
  s.Advance(1000);
  EXPECT_EQ(s.Call("GET", "/v1/me", "", a.token).status, 200);

  // Sign-ins have their own, tighter, limit per address (the second waited
  // above refilled the one used at the start).
  Device b("device-other-0123456789", "secret-other-0123456789abcdefghijklmnop");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.SignIn(b).status, 200) << i;
  EXPECT_EQ(s.SignIn(b).status, 429);
  // And the address as a whole runs out too, whichever account asks.
  int refused = 0;
  // Settings needs no account, so only the limit of the address can refuse these calls. Earlier
  // requests have drawn on its 12 tokens and a single second has refilled it, so six more cannot
  // all pass. The exact number is left open.
  for (int i = 0; i < 6; ++i) refused += s.Call("GET", "/v1/settings").status == 429;
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace wz::server::test
