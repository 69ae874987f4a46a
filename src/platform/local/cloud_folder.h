#pragma once
// The games services' "cloud" on the desktop: a folder that several data
// folders (several "devices") may share.
//
//   players/<account>/saves/<name>/v<N>.json   one file per version of a saved game
//   players/<account>/achievements.json        progress by achievement id
//   leaderboards/<id>.json                     each player's best score
//
// A version names the versions it was built on, always older (lower
// numbered) ones. The newest versions that no other builds on are the saved
// game's heads: one, or several when two
// devices committed on the same opened version. Opening settles several heads
// by keeping the one with the longest played time (a new version that builds
// on all of them). Every file is written whole to a temporary file, flushed
// and renamed, and old versions are removed only after the new one is in
// place, so a kill at any moment leaves every saved game readable. A lock
// file keeps two processes from changing the folder at the same time, and
// what a killed writer left (its temporary files) is removed under it.
//
// Another device may have left anything in the folder. A version that
// cannot be used is left out, so one bad version never keeps a saved game
// from opening and taking commits: a damaged one (not the JSON the folder
// writes, a value of the wrong type, a name that is not its folder's, a
// number the folder never writes), and one that cannot be read (access,
// I/O), which is also never written over or removed: its number stays
// taken, and it counts again once it can be read. A damaged leaderboard
// entry is left out; a leaderboard or achievements file that cannot be read
// fails the request instead of being written anew. A folder that cannot be
// read fails the request. Each problem is logged once: a line is said again
// only after its file or folder has been fine in between.
// Synchronous: the client calls it on its own thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/games_services.h"

namespace wz::local {

class CloudFolder {
 public:
  // No file of the folder is bigger: a saved game's version holds a few
  // kilobytes, a leaderboard about 80 bytes a player. Bigger ones are left out.
  static constexpr size_t kMaxFileBytes = size_t(1) << 20;

  explicit CloudFolder(std::string root);
  ~CloudFolder();
  CloudFolder(const CloudFolder&) = delete;
  CloudFolder& operator=(const CloudFolder&) = delete;
  const std::string& root() const { return root_; }

  // Every saved game of `account` (nullopt when the folder cannot be read).
  std::optional<std::vector<games_services::SavedGame>> List(const std::string& account);
  // Opens `name`, creating it empty when missing (or when no version of it
  // can be used); nullopt on a file failure.
  std::optional<games_services::SavedGame> Open(const std::string& account, const std::string& name);
  std::optional<std::vector<uint8_t>> Read(const std::string& account, const games_services::SavedGame& game);
  std::optional<games_services::SavedGame> Commit(const std::string& account,
                                                  const games_services::SavedGame& game,
                                                  const games_services::SavedGameUpdate& update,
                                                  const std::vector<uint8_t>& data);
  // The number of heads of a saved game (more than one: a conflict waits to be settled).
  size_t HeadCount(const std::string& account, const std::string& name);

  bool ReportScore(const std::string& leaderboardId, const std::string& account, const std::string& photoUrl,
                   int64_t score);
  std::optional<std::vector<games_services::ScoreEntry>> Scores(const std::string& leaderboardId,
                                                                const std::string& account, int top,
                                                                int around);
  // The ids of every leaderboard in the folder.
  std::vector<std::string> LeaderboardIds();
  bool ReportProgress(const std::string& account, const std::string& achievementId, double progress);
  std::optional<std::map<std::string, double>> Achievements(const std::string& account);

  // A name as a file name: letters, digits, "-" and "_" as they are, every
  // other byte as "%XX", so no name can leave its folder.
  static std::string FileName(const std::string& name);

  // The highest version number a saved game may hold.
  static constexpr uint64_t kMaxVersion = 999'999'999'999'999'999;

 private:
  class Notes;
  struct Versions;

  std::string SavesDir(const std::string& account, const std::string& name) const;
  // False (said once) when the folder's lock could not be taken, and why.
  bool Usable(const std::string& lockProblem);
  // The temporary files that killed writers left outside the saves, once per instance.
  void RemoveLeftovers();
  Versions ReadVersions(const std::string& dir);
  std::optional<uint64_t> WriteOn(const std::string& dir, const Versions& versions,
                                  const std::vector<uint64_t>& parents, const games_services::SavedGame& meta,
                                  const std::string& data64);
  void Prune(const std::string& dir);

  std::string root_;
  std::unique_ptr<Notes> notes_;
  std::atomic<bool> tidied_{false};
};

}  // namespace wz::local
