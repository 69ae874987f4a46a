#include "support/temp_dir.h"
#include "platform/file_store.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/crypto.h"
#include "platform/log.h"
#include "platform/tasks.h"
#include "support/hostile_input.h"

namespace wz {
namespace {

namespace fs = std::filesystem;
using crypto::Bytes;

const std::string kPassword = "zoo-keeper-4817";

class FileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = tmp_.path(); }

  std::string PathOf(const std::string& name) const { return FileStore::PathIn(dir_, name); }

  static Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file in the store's layout with any plaintext, to show what Load accepts.
  static Bytes Seal(const std::string& plain, const std::string& password) {
    Bytes salt = crypto::RandomBytes(16);
    Bytes iv = crypto::RandomBytes(12);
    Bytes header(4 + salt.size());
    const char magic[] = "WZS1";
    std::copy(magic, magic + 4, header.begin());
    std::copy(salt.begin(), salt.end(), header.begin() + 4);
    Bytes key = crypto::Pbkdf2Sha256(password, salt, 20000, 32);
    Bytes sealed = crypto::AesGcmEncrypt(key, iv, Bytes(plain.begin(), plain.end()), header);
    Bytes file = header;
    file.insert(file.end(), iv.begin(), iv.end());
    file.insert(file.end(), sealed.begin(), sealed.end());
    return file;
  }
  static Bytes SaltOf(const Bytes& file) { return Bytes(file.begin() + 4, file.begin() + 20); }
  static Bytes IvOf(const Bytes& file) { return Bytes(file.begin() + 20, file.begin() + 32); }

  test::TempDir tmp_;
  fs::path dir_;
};

TEST_F(FileStoreTest, RoundTripsCyrillicAndTurkishTexts) {
  FileStore out("H_player_stats_data");
  out.Add("name", "Жираф Гоша");
  out.Add("city", "İstanbul ğüşöçı");
  out.Add("empty", "");
  out.Add("quote", "say \"hi\"\n\ttab");
  ASSERT_TRUE(out.SaveTo(PathOf(out.name()), kPassword));

  FileStore in("H_player_stats_data");
  ASSERT_TRUE(in.LoadFrom(PathOf(in.name()), kPassword));
  EXPECT_EQ(in.entries(), out.entries());
  EXPECT_EQ(in.GetText("name"), "Жираф Гоша");
  EXPECT_TRUE(in.Has("empty"));
  EXPECT_FALSE(in.Has("missing"));
  EXPECT_EQ(in.GetText("missing"), "");
}

TEST_F(FileStoreTest, PathIsTheNameWithDatInTheFolder) {
  EXPECT_EQ(FileStore::PathIn("/data/zoo", "H_player_stats_data"), "/data/zoo/H_player_stats_data.dat");
}

TEST_F(FileStoreTest, TheFileDoesNotShowThePlaintext) {
  FileStore out("s");
  out.Add("coins", "secret-coins-12345");
  ASSERT_TRUE(out.SaveTo(PathOf("s"), kPassword));
  Bytes file = ReadBytes(PathOf("s"));
  std::string asText(file.begin(), file.end());
  EXPECT_EQ(asText.substr(0, 4), "WZS1");
  EXPECT_EQ(asText.find("secret-coins"), std::string::npos);
}

TEST_F(FileStoreTest, WrongPasswordOrMissingFileFailsAndLeavesNoEntries) {
  FileStore out("s");
  out.Add("a", "1");
  ASSERT_TRUE(out.SaveTo(PathOf("s"), kPassword));

  FileStore in("s");
  in.Add("stale", "x");
  EXPECT_FALSE(in.LoadFrom(PathOf("s"), kPassword + "!"));
  EXPECT_TRUE(in.entries().empty());
  in.Add("stale", "x");
  EXPECT_FALSE(in.LoadFrom(PathOf("never_written"), kPassword));
  EXPECT_TRUE(in.entries().empty());
}

TEST_F(FileStoreTest, EverySingleFlippedByteFailsTheLoad) {
  FileStore out("s");
  out.Add("level", "7");
  ASSERT_TRUE(out.SaveTo(PathOf("s"), kPassword));
  const Bytes good = ReadBytes(PathOf("s"));
  const size_t n = good.size();
  ASSERT_GT(n, 48u + 2);

  const std::pair<const char*, size_t> positions[] = {
      {"magic first", 0},      {"magic last", 3},     {"salt first", 4},   {"salt last", 19},
      {"nonce first", 20},     {"nonce last", 31},    {"body first", 32},  {"body last", n - 17},
      {"tag first", n - 16},   {"tag last", n - 1},
  };
  for (const auto& [what, at] : positions) {
    SCOPED_TRACE(what);
    Bytes bad = good;
    bad[at] ^= 0x20;
    WriteBytes(PathOf("s"), bad);
    FileStore in("s");
    EXPECT_FALSE(in.LoadFrom(PathOf("s"), kPassword));
    EXPECT_TRUE(in.entries().empty());
  }
  WriteBytes(PathOf("s"), good);
  FileStore in("s");
  EXPECT_TRUE(in.LoadFrom(PathOf("s"), kPassword));
}

TEST_F(FileStoreTest, TruncatedFileFails) {
  FileStore out("s");
  out.Add("level", "7");
  ASSERT_TRUE(out.SaveTo(PathOf("s"), kPassword));
  const Bytes good = ReadBytes(PathOf("s"));
  for (size_t keep : {size_t(0), size_t(3), size_t(31), size_t(32), size_t(47), size_t(48),
                      good.size() - 16, good.size() - 1}) {
    SCOPED_TRACE(keep);
    WriteBytes(PathOf("s"), Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep)));
    FileStore in("s");
    EXPECT_FALSE(in.LoadFrom(PathOf("s"), kPassword));
  }
}

TEST_F(FileStoreTest, AcceptsOnlyAJsonObjectOfTexts) {
  const std::pair<std::string, bool> cases[] = {
      {R"({"a":"b","c":""})", true},
      {"{}", true},
      {R"(["a","b"])", false},
      {R"("text")", false},
      {R"({"a":1})", false},
      {R"({"a":{"b":"c"}})", false},
      {R"({"a":null})", false},
      {"not json at all", false},
      {"{\"a\":\"\xff\xfe\"}", false},  // not UTF-8
      {"", false},
  };
  for (const auto& [plain, loads] : cases) {
    SCOPED_TRACE(plain);
    WriteBytes(PathOf("s"), Seal(plain, kPassword));
    FileStore in("s");
    EXPECT_EQ(in.LoadFrom(PathOf("s"), kPassword), loads);
    if (!loads) {
      EXPECT_TRUE(in.entries().empty());
    }
  }
  FileStore in("s");
  WriteBytes(PathOf("s"), Seal(R"({"a":"b"})", kPassword));
  ASSERT_TRUE(in.LoadFrom(PathOf("s"), kPassword));
  EXPECT_EQ(in.GetText("a"), "b");
}

TEST_F(FileStoreTest, AFileBiggerThanAnySaveIsNotRead) {
  // A good table padded past the cap: refused before it is decrypted, with a line.
  WriteBytes(PathOf("s"), Seal(test::PaddedTo(R"({"a":"b"})", FileStore::kMaxFileBytes), kPassword));
  FileStore in("s");
  log::Capture log;
  EXPECT_FALSE(in.LoadFrom(PathOf("s"), kPassword));
  EXPECT_EQ(log.Count("is larger than 1 MiB"), 1u);
  WriteBytes(PathOf("s"), Seal(test::PaddedTo(R"({"a":"b"})", FileStore::kMaxFileBytes - 60), kPassword));
  EXPECT_TRUE(in.LoadFrom(PathOf("s"), kPassword)) << "a file a little under the cap is read";
}

TEST_F(FileStoreTest, SavesOfOnePathKeepTheSaltAndChangeTheNonce) {
  FileStore store("s");
  store.Add("a", "1");
  ASSERT_TRUE(store.SaveTo(PathOf("s"), kPassword));
  Bytes first = ReadBytes(PathOf("s"));
  store.Add("a", "2");
  ASSERT_TRUE(store.SaveTo(PathOf("s"), kPassword));
  Bytes second = ReadBytes(PathOf("s"));
  EXPECT_EQ(SaltOf(first), SaltOf(second));
  EXPECT_NE(IvOf(first), IvOf(second));

  // A path this process has never seen starts with a fresh salt.
  ASSERT_TRUE(store.SaveTo(PathOf("other"), kPassword));
  EXPECT_NE(SaltOf(ReadBytes(PathOf("other"))), SaltOf(first));
}

TEST_F(FileStoreTest, LoadingAFileMakesItsNextSaveKeepTheFilesSalt) {
  // Copied bytes stand in for a file written by an earlier run of the game.
  Bytes earlier = Seal(R"({"a":"b"})", kPassword);
  WriteBytes(PathOf("copied"), earlier);
  FileStore store("copied");
  ASSERT_TRUE(store.LoadFrom(PathOf("copied"), kPassword));
  store.Add("c", "d");
  ASSERT_TRUE(store.SaveTo(PathOf("copied"), kPassword));
  EXPECT_EQ(SaltOf(ReadBytes(PathOf("copied"))), SaltOf(earlier));

  FileStore back("copied");
  ASSERT_TRUE(back.LoadFrom(PathOf("copied"), kPassword));
  EXPECT_EQ(back.GetText("c"), "d");
}

TEST_F(FileStoreTest, AStaleTempFileFromACrashIsHarmless) {
  const std::string path = PathOf("s");
  FileStore out("s");
  out.Add("round", "1");
  ASSERT_TRUE(out.SaveTo(path, kPassword));
  // What a writer killed mid-save leaves beside the file.
  const std::string stale = path + ".999999-Ab12Cd.tmp";
  WriteBytes(stale, Bytes(10000, 0xAB));

  FileStore in("s");
  ASSERT_TRUE(in.LoadFrom(path, kPassword));
  EXPECT_EQ(in.GetText("round"), "1");

  out.Add("round", "2");
  ASSERT_TRUE(out.SaveTo(path, kPassword));
  ASSERT_TRUE(in.LoadFrom(path, kPassword));
  EXPECT_EQ(in.GetText("round"), "2");
  EXPECT_EQ(ReadBytes(stale).size(), 10000u);  // another writer's file is not the save's to touch
}

TEST_F(FileStoreTest, SaveCreatesTheFolderAndReportsFailures) {
  FileStore out("s");
  out.Add("a", "1");
  const std::string nested = FileStore::PathIn((dir_ / "new" / "deeper").string(), "s");
  EXPECT_TRUE(out.SaveTo(nested, kPassword));

  // A folder where the file should be: the rename fails, nothing is left behind.
  const std::string blocked = PathOf("blocked");
  fs::create_directories(fs::path(blocked) / "inside");
  EXPECT_FALSE(out.SaveTo(blocked, kPassword));
  for (auto& entry : fs::directory_iterator(dir_))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  EXPECT_TRUE(fs::is_directory(blocked));

  // A plain file where the folder should be.
  WriteBytes(PathOf("plain"), {1, 2, 3});
  EXPECT_FALSE(out.SaveTo(FileStore::PathIn(PathOf("plain"), "s"), kPassword));

  // Texts that are not UTF-8 cannot go into the JSON body.
  FileStore bad("s");
  bad.Add("a", "\xff");
  EXPECT_FALSE(bad.SaveTo(PathOf("bad"), kPassword));
  EXPECT_FALSE(fs::exists(PathOf("bad")));
}

// The table the writer saves as `seq`: big or small, with a checksum entry
// over the rest, so a half-written or mixed table cannot pass.
std::map<std::string, std::string> Table(int seq) {
  std::map<std::string, std::string> t;
  t["seq"] = std::to_string(seq);
  const int rows = seq % 2 == 0 ? 3 : 160;  // about 40 bytes or 6 KB of JSON
  for (int i = 0; i < rows; ++i)
    t["row" + std::to_string(i)] = "value " + std::to_string(int64_t(seq) * 1000 + i) + " Ёжик İğne";
  uint64_t sum = 1469598103934665603ull;
  for (auto& [k, v] : t)
    for (char c : k + "=" + v + ";") sum = (sum ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  t["sum"] = std::to_string(sum);
  return t;
}

// The keys of the saves are stretched ahead of the loads of a start, on
// threads of their own: each key once, whether a load comes after its thread
// (and finds it ready) or while it still runs (and waits for it).
class ThreadedFileStoreKeys : public FileStoreTest {
 protected:
  // Files of the store's layout whose keys this process has never stretched.
  std::vector<std::string> SealedFiles(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
      names.push_back("f" + std::to_string(i));
      WriteBytes(PathOf(names.back()), Seal(R"({"json":"text )" + std::to_string(i) + R"("})", kPassword));
    }
    return names;
  }
  void ExpectEachLoads(const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i) {
      FileStore f(names[i]);
      ASSERT_TRUE(f.LoadFrom(PathOf(names[i]), kPassword)) << names[i];
      EXPECT_EQ(f.GetText("json"), "text " + std::to_string(i));
    }
  }
  test::TempDir empty_;
  std::unique_ptr<Executor> threads_ = MakeThreadExecutor();
};

TEST_F(ThreadedFileStoreKeys, PreparedKeysAreReadyForTheLoads) {
  const auto names = SealedFiles(4);
  WriteBytes(PathOf("other"), Bytes(64, 7));  // no file of ours: nothing to stretch
  const size_t before = FileStore::KeysStretched();
  FileStore::PrepareKeys(dir_, kPassword, *threads_);
  FileStore::PrepareKeys(empty_.path(), kPassword, *threads_);  // waits for the first's threads
  EXPECT_EQ(FileStore::KeysStretched() - before, 4u);
  ExpectEachLoads(names);
  EXPECT_EQ(FileStore::KeysStretched() - before, 4u) << "a load stretched a key again";
}

// A host without threads stretches nothing ahead: each load stretches its own
// key when it comes, and reads the same.
TEST_F(ThreadedFileStoreKeys, WithoutThreadsNothingIsStretchedAheadAndTheLoadsStillRead) {
  const auto names = SealedFiles(3);
  auto inline_ = MakeInlineExecutor();
  const size_t before = FileStore::KeysStretched();
  FileStore::PrepareKeys(dir_, kPassword, *inline_);
  inline_->RunReady();
  FileStore::PrepareKeys(empty_.path(), kPassword, *inline_);
  EXPECT_EQ(FileStore::KeysStretched() - before, 0u);
  ExpectEachLoads(names);
  EXPECT_EQ(FileStore::KeysStretched() - before, 3u);
}

TEST_F(ThreadedFileStoreKeys, ALoadWhileItsKeyIsStretchedWaitsForItInsteadOfStretchingItAgain) {
  const auto names = SealedFiles(4);
  const size_t before = FileStore::KeysStretched();
  FileStore::PrepareKeys(dir_, kPassword, *threads_);
  ExpectEachLoads(names);  // at once, while the threads run
  FileStore::PrepareKeys(empty_.path(), kPassword, *threads_);
  EXPECT_EQ(FileStore::KeysStretched() - before, 4u);
}

TEST_F(FileStoreTest, AKilledWriterAlwaysLeavesACompleteFile) {
  const std::string path = PathOf("crash");
  FileStore first("crash");
  for (auto& [k, v] : Table(0)) first.Add(k, v);
  ASSERT_TRUE(first.SaveTo(path, kPassword));  // the writers reuse this salt and key

  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delayUs(0, 20000);
  int seqBase = 0;
  for (int round = 0; round < 200; ++round) {
    seqBase += 1000000;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The writer: no test machinery here, only saves until it is killed.
      close(ready[0]);
      for (int seq = seqBase;; ++seq) {
        FileStore w("crash");
        for (auto& [k, v] : Table(seq)) w.Add(k, v);
        if (!w.SaveTo(path, kPassword)) _exit(3);
        if (seq == seqBase && write(ready[1], "r", 1) != 1) _exit(4);
      }
    }
    close(ready[1]);
    // The kill comes after the first save of this round, so every round must
    // find one of this writer's tables, never the previous round's.
    char byte = 0;
    bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(started && WIFSIGNALED(status)) << "the writer failed in round " << round;

    FileStore in("crash");
    ASSERT_TRUE(in.LoadFrom(path, kPassword)) << "round " << round;
    int seq = std::stoi(in.GetText("seq"));
    ASSERT_GE(seq, seqBase) << "round " << round;
    ASSERT_EQ(in.entries(), Table(seq)) << "round " << round;
  }
}

}  // namespace
}  // namespace wz
