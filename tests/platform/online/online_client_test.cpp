// The online client's readers of the server's answers, its file on the
// device, and the client itself through a headless engine against a server
// of the test on 127.0.0.1 that answers as the case says: every request is
// answered once in every outcome, a damaged or made-up answer is refused
// with one line, a session is renewed silently, and a device signed in once
// signs in silently with no server at all. "Threaded": the HTTP client has a
// thread of its own, so CI runs these under ThreadSanitizer too.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/desktop/desktop_host.h"
#include "platform/games_services.h"
#include "platform/log.h"
#include "platform/online/device_state.h"
#include "platform/online/online_games_services.h"
#include "platform/online/server_answers.h"
#include "platform/engine.h"
#include "platform/host.h"
#include "platform/scene.h"
#include "support/temp_dir.h"
#include "support/loopback_server.h"

namespace wz::online {
namespace {

using games_services::RequestStatus;
using games_services::SignInStatus;
using nlohmann::json;

// The sign-in answer that Serve gives unless told otherwise. Its expiry lies far in the future, so
// a session ends during a test only where the test makes it end.
const std::string kSession =
    R"({"token":"zbmUVJPT-Rt4O1De2p6uLeU4ZGuc_0leSjD3iYPtSwc","expiresAtUnixMs":99999999999999,"created":true,"account":{"displayName":"Player 1"}})";
const std::string kMeta =
    R"({"name":"default_save_jelly","version":3,"playedTimeMs":61000,"description":"Saved","modifiedUnixMs":1799022992963,"size":5})";
// The same save as kMeta with its content added: the Base64 text is "hello", which matches the
// size of 5.
const std::string kData =
    R"({"name":"default_save_jelly","version":3,"playedTimeMs":61000,"description":"Saved","modifiedUnixMs":1799022992963,"size":5,"data":"aGVsbG8="})";
// Bob and Alice stand in both lists, so the five rows given must be read as three: Bob, Alice and
// Player 3.
const std::string kScores =
    R"({"top":[{"rank":1,"displayName":"Bob","score":300,"isThisPlayer":false},{"rank":2,"displayName":"Alice","score":120,"isThisPlayer":true}],"around":[{"rank":1,"displayName":"Bob","score":300,"isThisPlayer":false},{"rank":2,"displayName":"Alice","score":120,"isThisPlayer":true},{"rank":3,"displayName":"Player 3","score":50,"isThisPlayer":false}],"player":{"rank":2,"displayName":"Alice","score":120,"isThisPlayer":true},"total":3})";

// --- the readers -------------------------------------------------------------

TEST(OnlineAnswersTest, TheServersOwnAnswersAreRead) {
  std::string why;
  auto s = ReadSession(kSession, why);
  ASSERT_TRUE(s) << why;
  EXPECT_EQ(s->displayName, "Player 1");
  auto d = ReadSaveData(kData, why);
  ASSERT_TRUE(d) << why;
  EXPECT_EQ(d->meta.version, 3u);
  EXPECT_EQ(std::string(d->data.begin(), d->data.end()), "hello");
  auto scores = ReadScores(kScores, why);
  ASSERT_TRUE(scores) << why;
  // The best and those around the player, each once, best first.
  ASSERT_EQ(scores->rows.size(), 3u);
  EXPECT_EQ(scores->rows[1].playerName, "Alice");
  EXPECT_TRUE(scores->rows[1].isThisPlayer);
  EXPECT_EQ(scores->rows[2].rank, 3);
  auto code = ReadLinkCode(R"({"code":"MAKN-8YQA","expiresAtUnixMs":1799023592996})", why);
  ASSERT_TRUE(code) << why;
  // A conflict carries the server's newer save inside it, under "current", so the reader is given
  // a complete kData there.
  auto conflict = ReadConflict(R"({"error":{"code":"version_conflict","message":"x"},"current":)" + kData + "}", why);
  ASSERT_TRUE(conflict) << why;
  auto error = ReadError(R"({"error":{"code":"token_expired","message":"the session has expired"}})");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, "token_expired");
  auto settings = ReadSettings(R"({"show_ads_helloween":true,"time_ad_helloween":200})", why);
  ASSERT_TRUE(settings) << why;
  // Letters outside ASCII must pass, although the same reader refuses control characters, markup
  // and broken UTF-8 in the next test.
  auto name = ReadAccountName(R"({"displayName":"Ayşe Ödül","createdUnixMs":1})", why);
  ASSERT_TRUE(name) << why;
  EXPECT_EQ(*name, "Ayşe Ödül");
}

// The readers return different types, so each case wraps its own in a function that says only
// whether the answer was accepted. One loop can then check them all.
struct Hostile {
  const char* what;
  std::function<bool(std::string&)> read;  // true when the reader took it
};

TEST(OnlineAnswersTest, ADamagedOrMadeUpAnswerIsRefusedWithItsReason) {
  // These helpers return closures that hold their text by value, because the readers run later, in
  // the loop, when the helper's argument is gone.
  auto session = [](std::string body) { return [body](std::string& why) { return ReadSession(body, why).has_value(); }; };
  auto data = [](std::string body) { return [body](std::string& why) { return ReadSaveData(body, why).has_value(); }; };
  auto scores = [](std::string body) { return [body](std::string& why) { return ReadScores(body, why).has_value(); }; };
  auto named = [](std::string n) {
    // `n` goes into the text as it is: JSON escapes, and bytes no JSON writer would write.
    return [n](std::string& why) { return ReadAccountName(R"({"displayName":")" + n + "\"}", why).has_value(); };
  };
  std::string deep(200, '[');
  // The letter A is valid Base64 and 400000 is a multiple of 4, so the text decodes cleanly to
  // 300000 bytes. Only the size is left as a reason to refuse it.
  std::string bigData = R"({"name":"a","version":1,"playedTimeMs":0,"description":"","modifiedUnixMs":0,"data":")" +
                        std::string(400000, 'A') + "\"}";
  // Most cases spoil one thing in an otherwise good answer, so that no other check hides the one
  // meant. A doubled backslash reaches the reader as a JSON escape, while \xFF arrives as a raw
  // byte. The bytes C0 BC are a two-byte spelling of "<", which a careless decoder would let
  // through as markup.
  const Hostile cases[] = {
      {"not JSON", session("<html>502 Bad Gateway</html>")},
      {"nested deeper than an answer is", session(deep)},
      {"an array", session("[]")},
      {"a token of the wrong alphabet",
       session(R"({"token":"abc def\"<script>aaaaaaaaaaaaaaaaaa","expiresAtUnixMs":1,"account":{"displayName":"x"}})")},
      {"a token of the wrong type", session(R"({"token":5,"expiresAtUnixMs":1,"account":{"displayName":"x"}})")},
      {"an expiry as text", session(R"({"token":"zbmUVJPT-Rt4O1De2p6uLeU4ZGuc","expiresAtUnixMs":"1","account":{"displayName":"x"}})")},
      {"no account", session(R"({"token":"zbmUVJPT-Rt4O1De2p6uLeU4ZGuc","expiresAtUnixMs":1})")},
      {"a name with markup", named("<b>Bob</b>")},
      {"a name with a control character", named("Bob\\u0007")},
      {"a name with a C1 control", named("Bob\\u0085")},
      {"a name that is not UTF-8", named("Bob\xFF")},
      {"a name in overlong UTF-8", named("\xC0\xBC")},
      {"a name with a zero-width space", named("Bo\\u200bb")},
      {"a name of surrogates", named("\\ud800")},
      {"an empty name", named("")},
      {"a name too long", named(std::string(97, 'a'))},
      {"a fractional version",
       data(R"({"name":"a","version":1.5,"playedTimeMs":0,"description":"","modifiedUnixMs":0,"data":""})")},
      {"a negative played time",
       data(R"({"name":"a","version":1,"playedTimeMs":-1,"description":"","modifiedUnixMs":0,"data":""})")},
      {"a save name that leaves its folder",
       data(R"({"name":"../x","version":1,"playedTimeMs":0,"description":"","modifiedUnixMs":0,"data":""})")},
      {"data that is not Base64",
       data(R"({"name":"a","version":1,"playedTimeMs":0,"description":"","modifiedUnixMs":0,"data":"%%%"})")},
      {"data larger than a saved game", data(bigData)},
      {"a rank of 0", scores(R"({"top":[{"rank":0,"displayName":"B","score":1,"isThisPlayer":false}],"around":[]})")},
      {"a negative score", scores(R"({"top":[{"rank":1,"displayName":"B","score":-5,"isThisPlayer":false}],"around":[]})")},
      {"a row that is a number", scores(R"({"top":[7],"around":[]})")},
      {"no rows around", scores(R"({"top":[]})")},
      {"too many rows", scores("{\"top\":[" + [] {
                                 std::string rows;
                                 // Each of the 200 rows would be accepted by itself, so it is
                                 // their number that gets the answer refused. The comma goes
                                 // before every row but the first.
                                 for (int i = 1; i <= 200; ++i)
                                   rows += (i > 1 ? "," : "") + std::string(R"({"rank":1,"displayName":"B","score":1,"isThisPlayer":false})");
                                 return rows;
                               }() + "],\"around\":[]}")},
      {"a link code of another alphabet",
       [](std::string& why) { return ReadLinkCode(R"({"code":"MAKN-0OIL","expiresAtUnixMs":1})", why).has_value(); }},
      {"settings of the wrong type",
       [](std::string& why) { return ReadSettings(R"({"time_ad_helloween":"200"})", why).has_value(); }},
      {"a conflict without the newer version",
       [](std::string& why) { return ReadConflict(R"({"error":{"code":"version_conflict","message":"x"}})", why).has_value(); }},
  };
  for (const Hostile& c : cases) {
    // A fresh string for each case, so a reason left by one refusal cannot stand in for a missing
    // one in the next.
    std::string why;
    EXPECT_FALSE(c.read(why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what << ": no reason";
  }
}

TEST(OnlineAnswersTest, TheDevicesFileIsReadBackAsWrittenAndADamagedOneIsRefused) {
  // Each map gets an entry, so a field that Write or Read forgot would make the two states differ
  // in the comparison below.
  DeviceState s;
  s.server = "http://127.0.0.1:1";
  s.deviceId = "a3f9c2d1e8b7460f0000";
  s.deviceSecret = "Xq0-9bU_5sRs3WjT7jQv4YnH2hFhJ9mAdz";
  s.token = "zbmUVJPT-Rt4O1De2p6uLeU4ZGuc_0leSjD3iYPtSwc";
  s.tokenExpiresUnixMs = 1799109386867;
  s.signedIn = true;
  s.displayName = "Ayşe";
  s.saves["default_save_jelly"] = SaveData{{"default_save_jelly", 4, 90000, "Saved", 17}, {1, 2, 3}};
  // The data ends in a zero byte, which would be lost if it were handled as a C string anywhere on
  // the way to the file and back.
  s.commits["default_save_jelly"] = PendingCommit{"request-0001", 95000, "Saved later", {4, 5, 6, 0}};
  s.scores["WZZOOLEADERBOARD01"] = 546;
  s.progress["WZZOOACHIEVEMENT03"] = 100;
  std::string why;
  auto back = DeviceState::Read(s.Write(), why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(*back, s);
  // An empty file and cut-off JSON stand beside well-formed objects with one bad value, such as a
  // score of -1 or a name that climbs out of its folder. One bad value is enough to refuse the
  // whole file.
  for (const char* damaged : {"", "{", "[]", R"({"signedIn":"yes"})", R"({"deviceId":"short"})",
                              R"({"commits":[{"name":"../../etc","requestId":"request-0001","data":""}]})",
                              R"({"scores":{"WZZOOLEADERBOARD01":-1}})", R"({"progress":{"a":1000}})",
                              R"({"saves":[{"name":"a","data":"not base64!"}]})"}) {
    EXPECT_FALSE(DeviceState::Read(damaged, why)) << damaged;
  }
}

TEST(OnlineAnswersTest, AServerAddressIsAServerAndAPortAndPlainOnlyOnThisMachine) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://games.example.org", "https://games.example.org"},
      {"https://games.example.org:8443/", "https://games.example.org:8443"},
      {"http://127.0.0.1:8480", "http://127.0.0.1:8480"},
      {"http://localhost:8480//", "http://localhost:8480"},
      {"http://[::1]:8480", "http://[::1]:8480"},
      {"http://games.example.org", ""},        // the secret unencrypted over the network
      {"http://127.0.0.1.example.org", ""},    // not this machine
      {"https://user:pw@games.example.org", ""},
      {"https://games.example.org/v1", ""},
      {"https://games.example.org?x=1", ""},
      {"ftp://games.example.org", ""},
      {"file:///etc/passwd", ""},
      {"https://", ""},
      {"games.example.org", ""},
  };
  for (const auto& [address, checked] : cases) {
    std::string why;
    EXPECT_EQ(OnlineGamesServices::CheckedServer(address, why), checked) << address;
    // A reason must be given exactly when the address is refused: an accepted address leaves why
    // empty, and a refused one fills it.
    EXPECT_EQ(why.empty(), *checked != '\0') << address;
  }
}

// --- the client against a server of the test ------------------------------------

class ThreadedOnlineClientTest : public ::testing::Test {
 protected:
  // SDL reads these variables when it starts, so they are set before any engine is built. The
  // tests then need neither a display nor a sound device.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  // The engine goes before any other member is destroyed, since its client may still be talking to
  // the server and its log lines go to the capture.
  void TearDown() override { engine.reset(); }
  // A new server that answers a sign-in with `session`, everything else with `body` and `status`.
  void Serve(std::string body, int status = 200, std::string session = kSession) {
    // A new server brings a new address, so Start has to follow for an engine to use it. The
    // switches that the handler reads without an atomic must be set before this call.
    server = std::make_unique<test::LoopbackServer>();
    // The handler outlives this call, so the answers are captured by value. The order of its
    // branches matters: a sign-in is answered first, so neither a refused commit nor an expired
    // session can get in its way.
    auto handle = [this, body, status, session](const httplib::Request& in, httplib::Response& out) {
      {
        // Handlers run on the server's threads while the test reads these lists. Both grow under
        // one lock, so the same index means the same request in each, which the check of the
        // request ids relies on.
        std::lock_guard lock(mutex);
        requests.push_back(in.method + " " + in.path);
        bodies.push_back(in.body);
      }
      if (in.path == "/v1/sessions") {
        out.status = 200;
        out.set_content(session, "application/json");
      } else if (putsToRefuse > 0 && in.method == "PUT") {
        // The server goes away with the commit (say it stored it and died before answering).
        --putsToRefuse;
        out.status = 503;
        out.set_content(R"({"error":{"code":"unavailable","message":"later"}})", "application/json");
      } else if (commitsMakeVersions && in.method == "PUT") {
        // The request has been recorded by now, so a test can see that a commit arrived while its
        // answer is still held back.
        server->WaitWhileHeld();
        json meta = json::parse(kMeta);
        // The new version follows from the one the commit names: base version 3 is answered with
        // 4, and a commit on 4 with 5.
        meta["version"] = json::parse(in.body)["baseVersion"].get<int>() + 1;
        out.set_content(meta.dump(), "application/json");
      } else if (expireNext) {
        // Cleared before answering, so one request meets the expired session and its repeat gets
        // the ordinary answer.
        expireNext = false;
        out.status = 401;
        out.set_content(R"({"error":{"code":"token_expired","message":"expired"}})", "application/json");
      } else {
        out.status = status;
        out.set_content(body, "application/json");
      }
    };
    server->server.Get(".*", handle);
    server->server.Put(".*", handle);
    server->server.Post(".*", handle);
    server->Start();
    // Start writes whatever address holds into the settings, so a test may replace it in between
    // to try another one.
    address = server->Url("");
  }
  // The engine (again) on the test's data folder, its client at `address`.
  void Start() {
    // The old engine must be gone before the new one opens the same folder, or the two would share
    // its files. The settings file is written by a temporary stream and so is closed before the
    // engine is built.
    engine.reset();
    std::ofstream(dir.path() + "/settings.json")
        << R"({"online": {"serverUrl": ")" + address + R"(", "timeoutSeconds": 2}})";
    EngineConfig c;
    c.headless = true;
    c.audio = false;
    c.seed = 7;
    c.dataDir = dir.path();
    engine = std::make_unique<Engine>(c, MakeHost(c));
    // The scene does nothing; it only gives the engine something to run while the answers come in.
    SceneManager::Register("Test", 0, [](Scene&) {});
    engine->StartScene("Test");
    games_services::Activate();
  }
  OnlineGamesServices& client() { return *static_cast<desktop::DesktopHost&>(engine->host()).onlineGames(); }
  template <class P>
  bool RunUntil(P pred, double seconds = 10) {
    // Answers are delivered while the engine advances, so waiting means running frames, not
    // sleeping. The limit is real time, whatever amount of engine time has passed. The condition
    // is tested first, so one that already holds costs no frame.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      engine->Advance(1.f / 60);
    }
    return true;
  }
  SignInStatus SignIn() {
    std::optional<SignInStatus> got;
    games_services::SignInSilently([&](SignInStatus s) { got = s; });
    EXPECT_TRUE(RunUntil([&] { return got.has_value(); }));
    // If no answer came in time, the EXPECT above has failed already, and Canceled keeps the
    // caller from taking the silence for a success.
    return got.value_or(SignInStatus::Canceled);
  }
  size_t Requests(const std::string& prefix) {
    std::lock_guard lock(mutex);
    size_t n = 0;
    // rfind with position 0 can match only at the start, so this counts the entries that begin
    // with the prefix, such as "PUT" or "GET /v1/leaderboards/".
    for (const auto& r : requests) n += r.rfind(prefix, 0) == 0;
    return n;
  }

  test::TempDir dir;
  std::unique_ptr<test::LoopbackServer> server;
  std::string address;
  // Guards requests and bodies, which the server's threads fill. It is not recursive, so a test
  // that holds it must not call Requests.
  std::mutex mutex;
  std::vector<std::string> requests, bodies;
  // Atomic because the test sets it while the server is already running.
  std::atomic<bool> expireNext{false};
  // A plain bool will do because the tests set it before Serve starts the server, and nothing
  // changes it afterwards.
  bool commitsMakeVersions = false;
  std::atomic<int> putsToRefuse{0};  // a commit answers the version after the one it names, once let go
  log::Capture log;
  // Declared last and so destroyed first, while the log, the server and the folder still exist.
  std::unique_ptr<Engine> engine;
};

TEST_F(ThreadedOnlineClientTest, EveryRequestIsAnsweredOnceAndAHostileAnswerIsRefusedWithOneLine) {
  struct Case {
    const char* what;
    std::string body;
    int status;
  };
  // The third body carries a bad name for each of the three requests at once: "top" for the
  // scores, "saves" for the list and "name" for the opened save.
  const Case cases[] = {
      {"not JSON", "<html>oops</html>", 200},
      {"an object of nothing we know", R"({"hello":"world"})", 200},
      {"names with markup", R"({"top":[{"rank":1,"displayName":"<img src=x>","score":1,"isThisPlayer":false}],"around":[],"saves":[{"name":"<x>"}],"name":"<x>"})", 200},
      {"an error that is not ours", "Internal Server Error", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.reset();
    requests.clear();
    Serve(c.body, c.status);
    Start();
    ASSERT_EQ(SignIn(), SignInStatus::Success);
    // Cleared after the sign-in, so the count below covers only the lines of the three requests.
    log.Clear();
    int answers = 0;
    std::vector<RequestStatus> statuses;
    // Network only, here and for the opened save, so that nothing kept on the device can answer in
    // place of the server.
    games_services::FetchAllSavedGames(games_services::DataSource::ReadNetworkOnly,
                                       [&](RequestStatus s, std::vector<games_services::SavedGame>) {
                                         ++answers;
                                         statuses.push_back(s);
                                       });
    games_services::OpenSavedGame("default_save_jelly", games_services::DataSource::ReadNetworkOnly,
                                  games_services::ConflictStrategy::UseLongestPlaytime,
                                  [&](RequestStatus s, games_services::SavedGame) {
                                    ++answers;
                                    statuses.push_back(s);
                                  });
    games_services::LoadScores("WZZOOLEADERBOARD01", 3, 3, [&](RequestStatus s, std::vector<games_services::ScoreEntry>) {
      ++answers;
      statuses.push_back(s);
    });
    ASSERT_TRUE(RunUntil([&] { return answers >= 3; }));
    // Half a second more of frames after the third answer gives a second answer to the same
    // request the chance to show itself.
    engine->Advance(0.5f);
    EXPECT_EQ(answers, 3) << "each answered once";
    for (RequestStatus s : statuses) EXPECT_NE(s, RequestStatus::Success);
    // A 500 is a failure by its status, so the line about a refused answer is expected only where
    // the server claimed success.
    if (c.status == 200) {
      EXPECT_EQ(log.Count("it is refused"), 3u) << "one line a refused answer";
    }
  }
}

TEST_F(ThreadedOnlineClientTest, AnExpiredSessionIsRenewedSilentlyWithTheDevicesSecret) {
  Serve(kScores);
  Start();
  ASSERT_EQ(SignIn(), SignInStatus::Success);
  EXPECT_EQ(Requests("POST /v1/sessions"), 1u);
  // Set only after the sign-in, so the request that meets the 401 is the one for the scores.
  expireNext = true;
  std::optional<RequestStatus> got;
  std::vector<games_services::ScoreEntry> rows;
  games_services::LoadScores("WZZOOLEADERBOARD01", 3, 3, [&](RequestStatus s, std::vector<games_services::ScoreEntry> r) {
    got = s;
    rows = std::move(r);
  });
  ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
  EXPECT_EQ(*got, RequestStatus::Success);
  EXPECT_EQ(rows.size(), 3u);
  // One session is from the first sign-in and one from the renewal. The scores are likewise asked
  // for twice, the 401 and the repeat, while the caller hears a single Success.
  EXPECT_EQ(Requests("POST /v1/sessions"), 2u) << "signed in again once";
  EXPECT_EQ(Requests("GET /v1/leaderboards/"), 2u) << "and asked again";
}

TEST_F(ThreadedOnlineClientTest, ADeviceSignedInOnceSignsInAndKeepsCommitsWithNoServerAtAll) {
  // A session that has ended by the next start: only the device's own sign-in is left.
  std::string ended = kSession;
  // The 14 digits of the expiry become 1000, one second after the start of Unix time. The session
  // is therefore over as soon as it is given, and the next start cannot lean on it.
  ended.replace(ended.find("99999999999999"), 14, "1000");
  Serve(kMeta, 200, ended);
  Start();
  ASSERT_EQ(SignIn(), SignInStatus::Success);
  // A copy, because the client and its state go away with the engine just below.
  const DeviceState first = client().state();
  ASSERT_TRUE(first.signedIn);
  // The app again on the same folder, its server gone (nothing listens there).
  engine.reset();
  // The server stops but address stays as it was, so the next engine is still set up for a server,
  // one that no longer listens.
  server->Stop();
  Start();
  EXPECT_EQ(SignIn(), SignInStatus::Success) << "the session is the device's";
  EXPECT_EQ(client().state().deviceId, first.deviceId);
  std::optional<RequestStatus> opened, committed;
  games_services::SavedGame game;
  games_services::OpenSavedGame("default_save_jelly", games_services::DataSource::ReadCacheOrNetwork,
                                games_services::ConflictStrategy::UseLongestPlaytime,
                                [&](RequestStatus s, games_services::SavedGame g) {
                                  opened = s;
                                  game = g;
                                });
  ASSERT_TRUE(RunUntil([&] { return opened.has_value(); }));
  EXPECT_EQ(*opened, RequestStatus::Success) << "from what the device knows";
  // Success here means that the commit is stored on the device, as there is no server to take it.
  games_services::CommitSavedGame(game, {std::chrono::milliseconds(5000), "offline"}, {1, 2, 3},
                                  [&](RequestStatus s, games_services::SavedGame) { committed = s; });
  ASSERT_TRUE(RunUntil([&] { return committed.has_value(); }));
  EXPECT_EQ(*committed, RequestStatus::Success) << "kept on the device";
  // The engine is stopped before the file is read, so whatever it still writes on its way out is
  // there.
  engine.reset();
  std::ifstream in(dir.path() + "/online.json");
  // The extra parentheses keep the compiler from reading this line as the declaration of a
  // function.
  std::string text((std::istreambuf_iterator<char>(in)), {}), why;
  auto onDisk = DeviceState::Read(text, why);
  ASSERT_TRUE(onDisk) << why;
  ASSERT_EQ(onDisk->commits.size(), 1u) << "across the restart";
  EXPECT_EQ(onDisk->commits.begin()->second.data, (std::vector<uint8_t>{1, 2, 3}));
}

// With no address the stand-ins answer and nothing is sent; with one the host
// gives the client of that server; an address it refuses leaves the stand-ins.
TEST_F(ThreadedOnlineClientTest, TheHostChoosesTheClientByTheServerAddress) {
  Serve(kMeta);
  // The loop overwrites address, so the server's own is kept aside for the last round.
  const std::string loopback = address;
  for (const auto& [given, online] : {std::pair<std::string, bool>{"", false}, {"http://games.example.org", false},
                                      {loopback, true}}) {
    SCOPED_TRACE(given);
    address = given;
    log.Clear();
    Start();
    auto& host = static_cast<desktop::DesktopHost&>(engine->host());
    EXPECT_EQ(host.onlineGames() != nullptr, online);
    EXPECT_EQ(host.onlineRemoteSettings() != nullptr, online);
    EXPECT_EQ(host.services().gamesServices == host.onlineGames(), online);
    // Having no address is a choice and brings no line. Only an address that was given and refused
    // is reported, which here is the plain http one to another machine.
    EXPECT_EQ(log.Count("the games services stay on this device"), given.empty() || online ? 0u : 1u);
    SignIn();
  }
  EXPECT_EQ(Requests("POST /v1/sessions"), 1u) << "only the client of the server asked it";
}

// A commit made while the one before is on its way waits for it, then goes up
// on the version the first one made: neither is lost.
TEST_F(ThreadedOnlineClientTest, ACommitMadeWhileTheOneBeforeIsOnItsWayGoesUpAfterIt) {
  commitsMakeVersions = true;
  Serve(kData);
  Start();
  ASSERT_EQ(SignIn(), SignInStatus::Success);
  games_services::SavedGame game;
  std::optional<RequestStatus> opened;
  games_services::OpenSavedGame("default_save_jelly", games_services::DataSource::ReadCacheOrNetwork,
                                games_services::ConflictStrategy::UseLongestPlaytime,
                                [&](RequestStatus s, games_services::SavedGame g) {
                                  opened = s;
                                  game = g;
                                });
  ASSERT_TRUE(RunUntil([&] { return opened.has_value(); }));
  // The server holds its answers: the first commit stays on its way.
  server->HoldAnswers();
  int answered = 0;
  games_services::CommitSavedGame(game, {std::chrono::milliseconds(62000), "first"}, {1},
                                  [&](RequestStatus, games_services::SavedGame) { ++answered; });
  // Both conditions are needed: the client has the commit on its way and the server has received
  // it. A second commit made earlier than that might not meet the case under test.
  ASSERT_TRUE(RunUntil([&] { return client().inFlight() == 1 && Requests("PUT") == 1; }));
  games_services::CommitSavedGame(game, {std::chrono::milliseconds(63000), "second"}, {2},
                                  [&](RequestStatus, games_services::SavedGame) { ++answered; });
  // The server is still holding its answers, so these two can come only from the device.
  ASSERT_TRUE(RunUntil([&] { return answered == 2; })) << "both kept on the device and answered";
  server->ReleaseAnswers();
  ASSERT_TRUE(RunUntil([&] { return client().unsent() == 0 && client().inFlight() == 0; }));
  ASSERT_EQ(Requests("PUT"), 2u);
  // Held to the end of the test, so nothing after this line may call Requests, which takes the
  // same lock.
  std::lock_guard lock(mutex);
  auto second = json::parse(bodies.back());
  EXPECT_EQ(second["description"], "second");
  // The opened save has version 3, so the first commit names 3 and makes 4. The second was made
  // from the same opened game, yet it must name 4, and it makes 5.
  EXPECT_EQ(second["baseVersion"], 4) << "on the version the first one made";
  EXPECT_EQ(client().state().saves.at("default_save_jelly").meta.version, 5u);
}

// A commit the server did not answer goes again as the same request (the
// server stores a request once), after a backoff, and then leaves the device.
TEST_F(ThreadedOnlineClientTest, ACommitTheServerDidNotAnswerGoesAgainAsTheSameRequest) {
  commitsMakeVersions = true;
  // Two tries are refused with a 503 and the third is accepted, which makes the three requests
  // counted at the end.
  putsToRefuse = 2;
  Serve(kData);
  Start();
  ASSERT_EQ(SignIn(), SignInStatus::Success);
  games_services::SavedGame game;
  games_services::OpenSavedGame("default_save_jelly", games_services::DataSource::ReadCacheOrNetwork,
                                games_services::ConflictStrategy::UseLongestPlaytime,
                                [&](RequestStatus, games_services::SavedGame g) { game = g; });
  // A game that was never opened has isOpen false, so this waits for the callback to have stored
  // the opened one.
  ASSERT_TRUE(RunUntil([&] { return game.isOpen; }));
  games_services::CommitSavedGame(game, {std::chrono::milliseconds(62000), "once"}, {1, 2}, {});
  // Waits until the first try has both reached the server and come back refused, since the backoff
  // starts from there.
  ASSERT_TRUE(RunUntil([&] { return Requests("PUT") == 1 && client().inFlight() == 0; }));
  // Backing off: no second try at once.
  for (int i = 0; i < 30; ++i) engine->Advance(1.f / 60);
  // The 30 frames of 1/60 s make half a second of engine time, which is short of the one second
  // before the next try.
  EXPECT_EQ(Requests("PUT"), 1u) << "it waits a second before the next try";
  ASSERT_TRUE(RunUntil([&] { return client().unsent() == 0 && client().inFlight() == 0; }));
  std::lock_guard lock(mutex);
  std::vector<std::string> ids;
  // requests and bodies run in step, so the index of a PUT also finds its body, and with it the id
  // it was sent under.
  for (size_t i = 0; i < requests.size(); ++i)
    if (requests[i].rfind("PUT", 0) == 0) ids.push_back(json::parse(bodies[i])["requestId"]);
  ASSERT_EQ(ids.size(), 3u);
  // Equal ids are what lets the server recognise a repeat. With a new id for each try, a commit
  // that was stored but not answered would be stored again.
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_EQ(ids[1], ids[2]);
}

TEST_F(ThreadedOnlineClientTest, ADamagedFileOnTheDeviceIsSaidOnceAndTheDeviceStartsAnew) {
  Serve(kMeta);
  // The file is valid JSON, but the id is a number where text belongs, so it is the reader of the
  // state that has to refuse it, not the parser.
  std::ofstream(dir.path() + "/online.json") << R"({"deviceId": 7})";
  Start();
  EXPECT_EQ(log.Count("online.json has"), 1u);
  EXPECT_EQ(SignIn(), SignInStatus::Success);
  EXPECT_EQ(client().state().deviceId.size(), 22u) << "a device id of its own, made anew";
}

}  // namespace
}  // namespace wz::online
