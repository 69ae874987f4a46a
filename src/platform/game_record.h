#pragma once
// Recorded games. A recording keeps what a game starts from (the seed, the
// build, the language, the size of the picture, the files of the data folder)
// and then, frame by frame, the real and game time steps, every input event,
// how many actions other threads handed over, and digests of the state. A
// replay plays it back on the engine, headless or in the window, and says
// whether it ended with the same field, score, coins and collection, to the
// bit, or at which frame it went its own way.
//
// The file is JSON lines: a header line ({"wobble_record": 1, "seed": ...,
// "standIns": settings text, "data": {file: base64}}), one line per frame
// ({"f": 1, "dt": ..., "gdt": ..., "in": [...], "posted": n, "h": digest,
// "check": digest}) and, when the game ended normally, a last line with the
// game's final state ({"end": n, "state": [...]}). Written as the game runs,
// so a game that crashes leaves every frame up to the crash.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace wz {

class Engine;
struct InputEvent;

class GameRecord {
 public:
  // The game's state as lines of text: what a replay must end with (the
  // field, the score, the coins, the collection). Hashed into a check every
  // kCheckEvery frames and kept whole at the end.
  using StateProbe = std::function<std::vector<std::string>()>;
  static constexpr int kCheckEvery = 60;
  // A data folder bigger than this is not copied into a recording, and a
  // recording whose copy is bigger is not replayed.
  static constexpr size_t kMaxDataBytes = size_t(16) << 20;
  // A recording is read a line at a time. The first holds the copy of the
  // data folder in base64 (16 MiB become 21.4 MiB); a frame's line is a few
  // hundred bytes and the final state's a few kilobytes. A longer line is
  // refused before more of it is read.
  static constexpr size_t kMaxHeaderBytes = size_t(24) << 20;
  static constexpr size_t kMaxLineBytes = size_t(1) << 20;
  // How long a replay waits for an action another thread has not handed over yet.
  static constexpr int kPostedPatienceMs = 10000;
  // What a replay exits with when it did not end as recorded.
  static constexpr int kDivergedExitCode = 3;
  // What a recorded game exits with when its recording could not be written whole.
  static constexpr int kIncompleteExitCode = 4;

  ~GameRecord();
  GameRecord(const GameRecord&) = delete;
  GameRecord& operator=(const GameRecord&) = delete;

  // Starts recording into `path` a game about to start from `dataDir` with
  // `seed` and the stand-in settings of `standInsFile` (empty: the data
  // folder's settings.json). The folder's files are copied in as they are
  // now: the log, the window's place and the settings left out (the
  // settings are kept on their own), symbolic links and what cannot be read
  // left out with one log line. Null with `error` when `path` may not be
  // recorded into (TargetProblem), cannot be written, or the folder is too big.
  static std::unique_ptr<GameRecord> Record(const std::string& path, const std::string& dataDir, uint64_t seed,
                                            const std::string& standInsFile, std::string& error);
  // Why a game played on `dataDir` may not be recorded into `path`, or the
  // empty text: a file inside the data folder (the recording would
  // overwrite one of the game's files, and copy itself), a folder, or a file
  // that exists and is not a recording. Devices and pipes are taken.
  static std::string TargetProblem(const std::string& path, const std::string& dataDir);
  // Reads a recording to replay; null with `error` when it cannot be read.
  static std::unique_ptr<GameRecord> Replay(const std::string& path, std::string& error);
  // The same from a stream (`name` is the recording's name in the errors).
  static std::unique_ptr<GameRecord> Read(std::istream& in, const std::string& name, std::string& error);

  bool replaying() const { return replaying_; }
  uint64_t seed() const { return seed_; }
  const std::string& language() const { return language_; }
  // Replays: whether the game was recorded headless (none in recordings
  // older than the question).
  std::optional<bool> recordedHeadless() const { return headless_; }
  // This program: its version and a digest of its own file.
  static std::string ThisBuild();
  // Replays: writes the recorded files into `dir`, which must be empty or
  // not exist yet (a replay starts from the recorded folder and nothing else).
  // The recorded stand-in settings are never among them: a recording is
  // shared as a bug report, and its settings could name any folder or address.
  bool RestoreDataFolder(const std::string& dir, std::string& error) const;
  // Replays: the empty text when a replay on the stand-in settings of
  // `standInsFile` (empty: the defaults) runs on what the game was recorded
  // with, else a line that says which settings differ.
  std::string StandInsNote(const std::string& standInsFile) const;

  void SetStateProbe(StateProbe probe) { probe_ = std::move(probe); }

  // Replays: every recorded frame has been played, or the replay went its
  // own way. verdict() then says which, for the player; exitCode() is 0 when
  // it matched.
  bool done() const { return done_; }
  const std::string& verdict() const { return verdict_; }
  int exitCode() const { return matched_ ? 0 : kDivergedExitCode; }
  // Recordings: writes the final state and closes the file (once; the
  // engine calls it when it stops, if nobody did before).
  void Finish();
  // Recordings: a line could not be written (one error line said so, and
  // nothing was written after it), so the recording is incomplete.
  bool incomplete() const { return writeFailed_; }

  // The engine's side, in Engine::Frame. FrameStarts gives the real time
  // step to run (a replay's is the recorded one, and its input goes into the
  // queue in place of the live input); false when a replay has no frame left.
  bool FrameStarts(Engine& engine, float& realDt);
  void InputTaken(const std::vector<InputEvent>& events);
  // Replays: how many of the actions other threads posted this frame runs.
  size_t PostedToRun() const;
  void PostedRan(size_t count);
  // Replays: the recorded actions did not all come; the replay stops there.
  void PostedMissing(Engine& engine, size_t came);
  void FrameEnds(Engine& engine);

 private:
  struct Frame;
  GameRecord();
  void Diverged(Engine& engine, const std::string& why);
  // The physics, the random draws and the clocks; with the probe, the game's state too.
  uint64_t Digest(Engine& engine, bool withProbe);
  void WriteLine(const std::string& line);
  // Recordings: a write failed with `err`; says so and writes nothing more.
  void Failed(int err);

  bool replaying_ = false;
  uint64_t seed_ = 0;
  std::string build_, language_, version_;
  std::optional<bool> headless_;
  Vec2 output_;
  std::vector<std::pair<std::string, std::string>> files_;  // relative path, bytes
  std::string standIns_;  // the stand-in settings' text
  StateProbe probe_;

  // Recording
  std::FILE* out_ = nullptr;
  std::string path_;
  int64_t frame_ = 0;
  std::unique_ptr<Frame> current_;  // the frame being recorded
  bool finished_ = false;
  bool writeFailed_ = false;

  // Replaying
  std::vector<Frame> frames_;
  std::optional<std::vector<std::string>> endState_;
  size_t next_ = 0;  // index of the frame being played
  bool done_ = false, matched_ = false;
  std::string verdict_;
};

}  // namespace wz
