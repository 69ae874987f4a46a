// Saves go to the disk on the file store's writer thread: the game never
// waits for them in a frame, yet whoever reads a file, the end of the game
// and going to the background all find every save asked for on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "platform/core/save_writer.h"
#include "platform/engine.h"
#include "platform/file_store.h"
#include "platform/input.h"
#include "support/headless_engine.h"
#include "support/window_engine.h"

namespace wz {
namespace {

const std::string kPassword = "zoo-keeper-4817";

class ThreadedSaveWriterTest : public ::testing::Test {
 protected:
  // Holds the writer until Release: saves asked for meanwhile wait behind it.
  void HoldTheWriter() {
    std::shared_future<void> go = release_.get_future().share();
    FileStore::RunAfterSaves([go] { go.wait(); });
  }
  // Lets the writer go a moment from now, from another thread, while the
  // test is already waiting for it (or has gone on without it).
  void ReleaseSoon() {
    releaser_ = std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      release_.set_value();
    });
  }
  void TearDown() override {
    if (releaser_.joinable()) releaser_.join();
  }
  bool Save(const std::string& name, const std::string& value) {
    FileStore f(name);
    f.Add("v", value);
    return f.Save(kPassword);
  }
  std::string StoredOnDisk(const std::string& path) {
    if (!std::filesystem::exists(path)) return "(nothing)";
    FileStore f("read");
    return f.LoadFrom(path, kPassword) ? f.GetText("v") : "(unreadable)";
  }

  test::HeadlessEngine app;
  Engine& engine = *app.engine;
  std::promise<void> release_;
  std::thread releaser_;
};

TEST_F(ThreadedSaveWriterTest, ASaveReturnsBeforeTheDiskWorkAndALoadWaitsForIt) {
  const std::string path = FileStore("a").path();
  HoldTheWriter();
  ASSERT_TRUE(Save("a", "1"));
  ASSERT_TRUE(Save("a", "2"));
  EXPECT_FALSE(std::filesystem::exists(path)) << "the save waited for the writer";
  ReleaseSoon();
  FileStore read("a");
  ASSERT_TRUE(read.Load(kPassword));
  EXPECT_EQ(read.GetText("v"), "2");  // the last one asked for
}

TEST_F(ThreadedSaveWriterTest, GoingToTheBackgroundAndTheEndOfTheGameLeaveEverySaveOnDisk) {
  const std::string path = FileStore("a").path();
  HoldTheWriter();
  ASSERT_TRUE(Save("a", "before the pause"));
  ReleaseSoon();
  engine.input().AppPaused(true);
  engine.Frame(1.f / 60);  // one frame, not Advance (which waits for saves anyway)
  EXPECT_EQ(StoredOnDisk(path), "before the pause");

  releaser_.join();
  release_ = {};
  HoldTheWriter();
  ASSERT_TRUE(Save("a", "before the end"));
  ReleaseSoon();
  app.engine.reset();
  EXPECT_EQ(StoredOnDisk(path), "before the end");
}

// What must wait for the files on disk (a cloud commit) waits without holding
// a window's frame; a headless run waits at once, so its frames stay the same
// whatever the disk's speed.
TEST(ThreadedSaveWriter, AnActionForAfterTheSavesRunsOnceTheyAreWrittenInTheOrderAsked) {
  for (bool steady : {false, true}) {
    SCOPED_TRACE(steady ? "headless" : "window");
    SaveWriter writer(steady);
    std::promise<void> release;
    writer.Run([go = release.get_future().share()] { go.wait(); });
    std::vector<std::string> ran;
    std::thread releaser;
    if (steady)
      releaser = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        release.set_value();
      });
    writer.WhenFinished([&] { ran.push_back("first"); });
    writer.Run([] {});
    writer.WhenFinished([&] { ran.push_back("second"); });
    if (steady) {
      EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
      releaser.join();
      continue;
    }
    writer.RunFinished();
    EXPECT_TRUE(ran.empty()) << "ran before the saves were written";
    release.set_value();
    writer.Wait();
    writer.RunFinished();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  }
}

// A recorded game's actions run at the start of the next frame, whether the
// disk was quick (done before it) or slow (the frame waits for it): the
// same frame, headless or in the window, so the recording replays either way.
TEST(ThreadedSaveWriter, KeptInStepAnActionRunsAtTheNextFrameWhateverTheDisksSpeed) {
  for (bool steady : {false, true}) {
    for (bool slowDisk : {false, true}) {
      SCOPED_TRACE(std::string(steady ? "headless" : "window") + (slowDisk ? ", slow disk" : ", quick disk"));
      SaveWriter writer(steady);
      writer.KeepInStep();
      std::promise<void> release;
      std::shared_future<void> go = release.get_future().share();
      writer.Run([go] { go.wait(); });
      std::thread releaser;
      if (slowDisk) {
        releaser = std::thread([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(30));
          release.set_value();
        });
      } else {
        release.set_value();
        writer.Wait();
      }
      std::vector<std::string> ran;
      writer.WhenFinished([&] {
        ran.push_back(writer.Finished(1) ? "first" : "first, before its save was written");
        writer.WhenFinished([&] { ran.push_back("asked by the first"); });
      });
      EXPECT_TRUE(ran.empty()) << "ran in the frame that asked";
      writer.RunFinished();  // the next frame
      EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
      writer.RunFinished();
      EXPECT_EQ(ran, (std::vector<std::string>{"first", "asked by the first"}));
      if (releaser.joinable()) releaser.join();
    }
  }
}

TEST(ThreadedSaveWriter, AWindowsFrameRunsWhatWaitedForTheSavesOnceTheyAreWritten) {
  test::WindowEngine window;
  Engine& engine = *window.engine;
  engine.StartScene("Window");
  std::promise<void> release;
  FileStore::RunAfterSaves([go = release.get_future().share()] { go.wait(); });
  bool ran = false;
  FileStore::WhenSaved([&] { ran = true; });
  engine.Frame(1.f / 60);
  EXPECT_FALSE(ran) << "the frame ran it before the saves were written";
  release.set_value();
  FileStore::WaitForSaves();
  EXPECT_FALSE(ran) << "only a frame runs it";
  engine.Frame(1.f / 60);
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace wz
