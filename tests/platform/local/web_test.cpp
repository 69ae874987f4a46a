// Web requests through the desktop stand-in against a server on the
// loopback: bytes on the main thread in a later frame, the four outcomes,
// the cap, file addresses, and a dropped request that never calls back. The
// suite's name starts with "Threaded": CI runs it under ThreadSanitizer too.
#include "platform/web.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/local/local_web.h"
#include "support/loopback_server.h"
#include "support/stand_in_engine.h"

namespace wz::web {
namespace {

using Status = Result::Status;

// Runs a real server and an engine side by side. Answers are produced on other threads, while the
// test drives the frames that deliver them, so a test has to keep running frames until its request
// is done.
class ThreadedWebTest : public ::testing::Test {
 protected:
  // The routes are set up before Start, so the table of handlers is complete when the first
  // request can come in.
  void SetUp() override {
    server.server.Get("/picture.png", [](const httplib::Request&, httplib::Response& res) {
      // 8 bytes and 1000 more make the 1008 that the picture test counts.
      res.set_content(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(1000, 'p'), "image/png");
    });
    server.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    server.server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(50'000, 'b'), "application/octet-stream");
    });
    server.server.Get("/never", [this](const httplib::Request&, httplib::Response& res) {
      server.Hold();
      res.set_content("late", "text/plain");
    });
    server.Start();
    // The cap of 10000 bytes lies between the picture's 1008 and the 50000 of /big, so only the
    // latter is cut off. The long timeout keeps a slow machine from turning an answer into a
    // timeout.
    game = std::make_unique<test::StandInEngine>(R"({"web": {"maxBytes": 10000, "timeoutSeconds": 20}})");
  }
  // The callback writes to locals, so the request is declared after them and is destroyed first.
  // It also has to live until the wait is over, since dropping it would silence the callback.
  Result GetAndWait(const std::string& url) {
    Result got;
    bool done = false;
    Request r = Get(url, [&](const Result& res) {
      got = res;
      done = true;
    });
    // A fatal assertion cannot be used here, because it returns without a value and this function
    // has to return a Result.
    EXPECT_TRUE(game->FramesUntil([&] { return done; })) << url;
    EXPECT_TRUE(r.done());
    return got;
  }

  // Members are destroyed in reverse order, so an engine still present at the end goes before the
  // server its requests talk to.
  test::LoopbackServer server;
  std::unique_ptr<test::StandInEngine> game;
};

TEST_F(ThreadedWebTest, TheBytesArriveOnTheMainThreadInALaterFrame) {
  const auto main = std::this_thread::get_id();
  // Plain variables are enough because the callback belongs on this thread. Called from another
  // one, it would be a data race that ThreadSanitizer can report.
  bool onMain = false, done = false;
  Request r = Get(server.Url("/picture.png"), [&](const Result&) {
    onMain = std::this_thread::get_id() == main;
    done = true;
  });
  EXPECT_FALSE(done) << "never inside Get";
  ASSERT_TRUE(game->FramesUntil([&] { return done; }));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(r.result().status, Status::Success);
  EXPECT_EQ(r.result().httpStatus, 200);
  EXPECT_TRUE(r.result().downloadComplete);
  // Fatal on a wrong size, because the next line reads the second byte.
  ASSERT_EQ(r.result().bytes.size(), 1008u);
  EXPECT_EQ(r.result().bytes[1], 'P');
}

TEST_F(ThreadedWebTest, EachWayARequestCanEndHasItsStatus) {
  test::TempDir dir;
  std::ofstream(dir.path() + "/photo.png") << "local bytes";
  struct Case {
    std::string url;
    Status status;
    bool complete;
    size_t bytes;
  };
  // A 404 still delivers its body, the 8 bytes of "not here", and the local file delivers its 11.
  // A body over the cap leaves nothing, not a shortened piece, and an unknown scheme or an empty
  // address ends like a refused connection.
  const std::vector<Case> cases = {
      {server.Url("/missing"), Status::ProtocolError, true, 8},
      {test::RefusingUrl(), Status::ConnectionError, false, 0},
      {server.Url("/big"), Status::DataProcessingError, false, 0},
      {"file://" + dir.path() + "/photo.png", Status::Success, true, 11},
      {"file://" + dir.path() + "/none.png", Status::ConnectionError, false, 0},
      {"ftp://127.0.0.1/x", Status::ConnectionError, false, 0},
      {"", Status::ConnectionError, false, 0},
  };
  for (const Case& c : cases) {
    Result r = GetAndWait(c.url);
    EXPECT_EQ(r.status, c.status) << c.url;
    EXPECT_EQ(r.downloadComplete, c.complete) << c.url;
    EXPECT_EQ(r.bytes.size(), c.bytes) << c.url;
  }
}

TEST_F(ThreadedWebTest, ARequestDroppedByItsRequesterNeverCallsBack) {
  int calls = 0;
  {
    Request quick = Get(server.Url("/picture.png"), [&](const Result&) { ++calls; });
    // Both requests are destroyed at the closing brace before any frame has run, so neither can
    // have been answered yet.
    Request slow = Get(server.Url("/never"), [&](const Result&) { ++calls; });
  }
  Request cancelled = Get(server.Url("/picture.png"), [&](const Result&) { ++calls; });
  cancelled.Cancel();
  Request other = Get(server.Url("/picture.png"), [&](const Result&) { ++calls; });
  ASSERT_TRUE(game->FramesUntil([&] { return other.done(); }));
  // The further frames give a late answer to one of the dropped requests the chance to show up.
  for (int i = 0; i < 30; ++i) game->Frame();
  // The single call belongs to the request that was kept.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(cancelled.done());
}

TEST_F(ThreadedWebTest, ARequestUnderWayWhenTheAppStopsEndsWithIt) {
  int calls = 0;
  Request slow = Get(server.Url("/never"), [&](const Result&) { ++calls; });
  game->Frame();
  // Stops the engine while /never is still unanswered. The callback must not be given a made-up
  // result on the way out.
  game.reset();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(slow.done());
  slow.Cancel();  // after its engine: harmless
}

}  // namespace
}  // namespace wz::web
