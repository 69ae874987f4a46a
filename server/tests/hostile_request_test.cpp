// Requests a hostile client might send, each answered with a JSON error and
// nothing else changed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "server_fixture.h"

namespace wz::server::test {
namespace {

using nlohmann::json;

// Sends raw bytes and reads the answer until the server closes or `bytes`
// have come (enough for a status line and a short body).
std::string RawExchange(uint16_t port, const std::string& request) {
  // A plain socket sends the bytes exactly as given, where an HTTP client would refuse or correct
  // a malformed request.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // No connection gives an empty answer, which StatusOf turns into 0, so the caller's check of the
  // status fails.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return {};
  }
  // A server that keeps the connection open never ends the read loop by closing. After ten seconds
  // of silence recv fails, and what has come so far is returned.
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  size_t sent = 0;
  while (sent < request.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a connection closed
    // by the server an error result, where SIGPIPE would end the whole test program.
    ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may close early on an oversized body
    sent += size_t(n);
  }
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  close(fd);
  return out;
}

// "HTTP/1.1 " is nine characters long, so the status begins at index 9: "HTTP/1.1 413 ..." gives
// 413. An answer too short to hold three digits gives 0.
int StatusOf(const std::string& raw) { return raw.size() > 12 ? std::atoi(raw.c_str() + 9) : 0; }

json BodyOf(const std::string& raw) {
  auto at = raw.find("\r\n\r\n");
  // An answer without the blank line after its headers gives null. A body that is not JSON gives a
  // discarded value, because exceptions are turned off for the parse.
  return at == std::string::npos ? json() : json::parse(raw.substr(at + 4), nullptr, false);
}

class HostileRequestTest : public ::testing::Test {
 protected:
  // Two accounts are prepared: theirs_ owns a save at version 1 and a score of 777, mine_ owns
  // nothing. Anything that crosses between them therefore shows up in the tests.
  void SetUp() override {
    storage_ = OpenStorage(backend_.Address(), {"board"});
    server_ = std::make_unique<RunningServer>(*storage_, TestConfig());
    ASSERT_EQ(server_->SignIn(mine_).status, 200);
    ASSERT_EQ(server_->SignIn(theirs_).status, 200);
    ASSERT_EQ(server_->Call("PUT", "/v1/saves/default_save_jelly", CommitBody(0, "request-theirs", 9000, "their bytes"),
                            theirs_.token)
                  .status,
              200);
    server_->Call("PUT", "/v1/leaderboards/board/scores/me", json{{"score", 777}}.dump(), theirs_.token);
  }

  SqliteBackend backend_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<RunningServer> server_;
  Device mine_{"device-mine-0123456789", "secret-mine-0123456789abcdefghijklmnop"};
  Device theirs_{"device-theirs-0123456789", "secret-theirs-0123456789abcdefghijklmnop"};
};

TEST_F(HostileRequestTest, EachIsRefusedWithAJsonError) {
  RunningServer& s = *server_;
  Device expired("device-expired-0123456789", "secret-expired-0123456789abcdefghijklmnop");
  ASSERT_EQ(s.SignIn(expired).status, 200);
  // Expired a day ago: the clock moves on, and the others sign in afresh.
  s.Advance(25 * 3600 * 1000);
  // 25 hours outlast the 24 of a session, so all three tokens have run out. These two sign-ins
  // renew theirs and leave only the third one expired.
  ASSERT_EQ(s.SignIn(mine_).status, 200);
  ASSERT_EQ(s.SignIn(theirs_).status, 200);

  // The object itself is one level and the 64 arrays are the rest, which makes 65.
  std::string deep = "{\"a\":" + std::string(64, '[') + std::string(64, ']') + "}";
  // 20,000 characters are too many for this address, although a save commit may carry about ten
  // times as much.
  std::string wide = json{{"displayName", std::string(20000, 'a')}}.dump();
  // A row is one request with the status and code it must get. Apart from the rows about tokens
  // and the sign-in, each carries a valid token, so the refusal comes from the fault the row
  // names. The score 18446744073709551616 is 2 to the power of 64, which no 64-bit integer can
  // hold.
  struct Case {
    const char* what;
    std::string method, path, body, token;
    int status;
    std::string code;
  } cases[] = {
      {"no token", "GET", "/v1/saves", "", "", 401, "unauthorized"},
      {"a made-up token", "GET", "/v1/saves", "", std::string(43, 'A'), 401, "unauthorized"},
      {"a token of another shape", "GET", "/v1/saves", "", "abc", 401, "unauthorized"},
      {"an expired token", "GET", "/v1/me", "", expired.token, 401, "token_expired"},
      {"a body nested 65 deep", "PUT", "/v1/me", deep, mine_.token, 400, "too_deep"},
      {"a body larger than allowed", "PUT", "/v1/me", wide, mine_.token, 413, "body_too_large"},
      {"not JSON", "PUT", "/v1/me", "{displayName: 1}", mine_.token, 400, "invalid_json"},
      {"an array", "PUT", "/v1/me", "[]", mine_.token, 400, "invalid_json"},
      {"a name with markup", "PUT", "/v1/me", json{{"displayName", "<b>Boss</b>"}}.dump(), mine_.token, 400,
       "invalid_name"},
      {"a name with a control character", "PUT", "/v1/me", json{{"displayName", "Bad\nName"}}.dump(), mine_.token,
       400, "invalid_name"},
      {"a name with a right-to-left override", "PUT", "/v1/me", json{{"displayName", "abc\u202Edef"}}.dump(),
       mine_.token, 400, "invalid_name"},
      {"a name of 25 characters", "PUT", "/v1/me", json{{"displayName", std::string(25, 'x')}}.dump(), mine_.token,
       400, "invalid_name"},
      {"a blank name", "PUT", "/v1/me", json{{"displayName", "   "}}.dump(), mine_.token, 400, "invalid_name"},
      {"a name that is not UTF-8", "PUT", "/v1/me", "{\"displayName\":\"\xff\xfe\"}", mine_.token, 400, ""},
      {"a negative score", "PUT", "/v1/leaderboards/board/scores/me", R"({"score":-5})", mine_.token, 400,
       "invalid_score"},
      {"an absurd score", "PUT", "/v1/leaderboards/board/scores/me", R"({"score":1000000000001})", mine_.token, 400,
       "invalid_score"},
      {"a score past 64 bits", "PUT", "/v1/leaderboards/board/scores/me", R"({"score":18446744073709551616})",
       mine_.token, 400, "invalid_score"},
      {"a fractional score", "PUT", "/v1/leaderboards/board/scores/me", R"({"score":12.5})", mine_.token, 400,
       "invalid_score"},
      {"a score as text", "PUT", "/v1/leaderboards/board/scores/me", R"({"score":"999"})", mine_.token, 400,
       "invalid_score"},
      {"progress past 100", "PUT", "/v1/achievements/ach-1", R"({"progress":100.5})", mine_.token, 400, "bad_request"},
      {"a save name leaving its folder", "GET", "/v1/saves/..%2F..%2Fetc", "", mine_.token, 400, "invalid_name"},
      {"a save that is not Base64", "PUT", "/v1/saves/x",
       json{{"baseVersion", 0}, {"requestId", "request-bad1"}, {"playedTimeMs", 0}, {"description", ""},
            {"data", "not base64!"}}
           .dump(),
       mine_.token, 400, "bad_request"},
      {"a save without a request id", "PUT", "/v1/saves/x",
       json{{"baseVersion", 0}, {"playedTimeMs", 0}, {"description", ""}, {"data", ""}}.dump(), mine_.token, 400,
       "bad_request"},
      {"a negative version", "PUT", "/v1/saves/x", CommitBody(-1, "request-neg1", 0, "x"), mine_.token, 400,
       "bad_request"},
      {"a short device secret", "POST", "/v1/sessions",
       json{{"deviceId", "device-short-0123456789"}, {"deviceSecret", "short"}}.dump(), "", 400, "bad_request"},
      {"an unknown address", "GET", "/v1/admin", "", mine_.token, 404, "not_found"},
      {"an unknown version", "GET", "/v2/saves", "", mine_.token, 404, "not_found"},
      {"a wrong method", "DELETE", "/v1/saves/x", "", mine_.token, 405, "method_not_allowed"},
  };
  // All the rows go to one server, so a request that was refused but still stored something is
  // caught by the checks after the loop.
  for (const Case& c : cases) {
    Answer a = s.Call(c.method, c.path, c.body, c.token);
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw;
    // The lines below look up keys, which throws on an array or a text, so a body of the wrong
    // kind has to stop the test here.
    ASSERT_TRUE(a.body.is_object()) << c.what << ": " << a.raw;
    ASSERT_TRUE(a.body.contains("error")) << c.what;
    EXPECT_TRUE(a.body["error"]["message"].is_string()) << c.what;
    // An empty code leaves the error code open and fixes only the status, as for the name that is
    // not UTF-8.
    if (!c.code.empty()) {
      EXPECT_EQ(a.body["error"]["code"], c.code) << c.what;
    }
  }

  // Nothing of the other account changed, and nothing was made for this one.
  Answer theirs = s.Call("GET", "/v1/saves/default_save_jelly/data", "", theirs_.token);
  EXPECT_EQ(theirs.body["version"], 1);
  EXPECT_EQ(theirs.body["data"], secrets::Base64Encode("their bytes"));
  // Several rows tried to commit the save "x". None may have left an entry, not even an empty one.
  EXPECT_EQ(s.Call("GET", "/v1/saves", "", mine_.token).body["saves"].size(), 0u);
  Answer board = s.Call("GET", "/v1/leaderboards/board/scores", "", mine_.token);
  // The one score is theirs. The refused scores put no row on the board for this account, so it
  // has no player entry either.
  EXPECT_EQ(board.body["total"], 1);
  EXPECT_TRUE(board.body["player"].is_null());
  // rfind with position 0 tests whether the text starts with "Player ", the beginning of the name
  // a new account is given. None of the refused names replaced it.
  EXPECT_EQ(s.Call("GET", "/v1/me", "", mine_.token).body["displayName"].get<std::string>().rfind("Player ", 0), 0u);
}

TEST_F(HostileRequestTest, ATokenReachesItsOwnAccountOnly) {
  RunningServer& s = *server_;
  // The same save name through my token is my save, not theirs.
  Answer open = s.Call("GET", "/v1/saves/default_save_jelly/data", "", mine_.token);
  // My account has no save of this name, so it reads as version 0 with no data, although theirs
  // stands at version 1.
  EXPECT_EQ(open.body["version"], 0);
  EXPECT_EQ(open.body["data"], "");
  EXPECT_EQ(s.Call("GET", "/v1/saves/default_save_jelly", "", mine_.token).body["version"], 0);
  EXPECT_EQ(s.Call("GET", "/v1/saves", "", mine_.token).body["saves"].size(), 0u);
  // Committing on their version number makes no change to theirs.
  Answer c = s.Call("PUT", "/v1/saves/default_save_jelly", CommitBody(1, "request-mine-1", 1, "mine"), mine_.token);
  // Base 1 would fit their save. If the save were looked up by name alone, this commit would
  // overwrite it. Mine is at 0, so it is a conflict, and the answer shows my version and not
  // theirs.
  EXPECT_EQ(c.status, 409);
  EXPECT_EQ(c.body["current"]["version"], 0);
  EXPECT_EQ(s.Call("GET", "/v1/saves/default_save_jelly/data", "", theirs_.token).body["data"],
            secrets::Base64Encode("their bytes"));
  // A name with markup is refused, so their row never shows one; mine is escaped JSON text.
  ASSERT_EQ(s.Call("PUT", "/v1/me", json{{"displayName", "Quote \" & 'apostrophe'"}}.dump(), mine_.token).status, 200);
  s.Call("PUT", "/v1/leaderboards/board/scores/me", json{{"score", 5}}.dump(), mine_.token);
  Answer board = s.Call("GET", "/v1/leaderboards/board/scores", "", theirs_.token);
  // The raw text is searched because parsing would undo the escaping. The double quote must come
  // out escaped, while & and the apostrophe stay as they are.
  EXPECT_NE(board.raw.find(R"("displayName":"Quote \" & 'apostrophe'")"), std::string::npos) << board.raw;
  EXPECT_EQ(board.body["player"]["score"], 777);
}

TEST_F(HostileRequestTest, OversizedAndMalformedRequestsOnTheWire) {
  uint16_t port = server_->port();
  // A declared length past the limit is refused before the body is read.
  std::string big = "PUT /v1/me HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + mine_.token +
                    "\r\nContent-Length: 100000000\r\n\r\n{";
  std::string a = RawExchange(port, big);
  // Only one byte of the declared 100,000,000 was sent. A server that waited for the rest would
  // send nothing, and the status would be 0 once the read timed out.
  EXPECT_EQ(StatusOf(a), 413) << a;
  EXPECT_EQ(BodyOf(a)["error"]["code"], "body_too_large");
  // A chunked body that grows past the limit is cut off.
  std::string chunked = "PUT /v1/me HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  // A chunk's length is in hexadecimal, so 400 means 1024 bytes, and 40 chunks make 40,960. No
  // total is declared, so the server has to count as the body arrives.
  for (int i = 0; i < 40; ++i) chunked += "400\r\n" + std::string(1024, ' ') + "\r\n";
  chunked += "0\r\n\r\n";
  std::string b = RawExchange(port, chunked);
  // This request has no token, so the refusal for size comes before the one for a missing sign-in.
  EXPECT_EQ(StatusOf(b), 413) << b;
  // A header of 64 KiB.
  std::string c = RawExchange(port, "GET /v1/me HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(65536, 'a') + "\r\n\r\n");
  EXPECT_EQ(StatusOf(c), 431) << c;
  // Not HTTP at all.
  std::string d = RawExchange(port, "\x16\x03\x01 hello there\r\n\r\n");
  // Even a request line that cannot be parsed is answered with the usual JSON error.
  EXPECT_EQ(StatusOf(d), 400) << d;
  EXPECT_EQ(BodyOf(d)["error"]["code"], "bad_request");
  // A commit may carry a whole save, which other requests may not.
  std::string bundle(200 * 1024, 'b');
  // The 204,800 bytes become 273,068 characters of Base64, which still fits the limit for commits.
  // Doubled they become 546,136, which does not.
  Answer ok = server_->Call("PUT", "/v1/saves/big", CommitBody(0, "request-big1", 0, bundle), mine_.token);
  EXPECT_EQ(ok.status, 200) << ok.raw.substr(0, 200);
  Answer tooBig = server_->Call("PUT", "/v1/saves/big", CommitBody(1, "request-big2", 0, bundle + bundle), mine_.token);
  // The base version 1 is the right one after the first commit, so the size alone is the reason
  // for this refusal.
  EXPECT_EQ(tooBig.status, 413);
  // The server still serves after all of it.
  EXPECT_EQ(server_->Call("GET", "/healthz").status, 200);
}

}  // namespace
}  // namespace wz::server::test
