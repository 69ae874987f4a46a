#pragma once
// The games services' "cloud" on the desktop: a folder that several data
// folders (several "devices") may share.
//
//   players/<account>/saves/<name>/v<N>.json   one file per version of a saved game
//   players/<account>/achievements.json        progress by achievement id
//   leaderboards/<id>.json                     each player's best score
//
// A version names the version it was built on. The newest versions that no
// other builds on are the saved game's heads: one, or several when two
// devices committed on the same opened version. Opening settles several heads
// by keeping the one with the longest played time (a new version that builds
// on all of them). Every file is written whole to a temporary file, flushed
// and renamed, and old versions are removed only after the new one is in
// place, so a kill at any moment leaves every saved game readable. A lock
// file keeps two processes from changing the folder at the same time.
// Synchronous: the client calls it on its own thread.
#include <cstdint>
#include <map>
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

  explicit CloudFolder(std::string root) : root_(std::move(root)) {}
  const std::string& root() const { return root_; }

  // Every saved game of `account` (nullopt when the folder cannot be read).
  std::optional<std::vector<games_services::SavedGame>> List(const std::string& account);
  // Opens `name`, creating it empty when missing; nullopt on a file failure.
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

 private:
  std::string SavesDir(const std::string& account, const std::string& name) const;
  std::string root_;
};

}  // namespace wz::local
