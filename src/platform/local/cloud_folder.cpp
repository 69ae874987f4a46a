#include "platform/local/cloud_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/core/atomic_file.h"
#include "platform/crypto.h"
#include "platform/file_read.h"
#include "platform/json.h"
#include "platform/log.h"

namespace wz::local {
namespace {

namespace fs = std::filesystem;
using games_services::PlayedTime;
using games_services::SavedGame;
using nlohmann::json;

// Holds the folder's lock file for as long as it lives.
class FolderLock {
 public:
  explicit FolderLock(const std::string& root) {
    // The folder is the player's alone, like the data folder it usually sits in.
    CreatePrivateFolders(root);
    fd_ = ::open((root + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A file of the folder as a JSON object; a file that is there and not taken
// (too big or nested too deep for any the game writes, not JSON, not an
// object) is reported in one line and left out.
std::optional<json> ReadJson(const fs::path& path) {
  FileRead file = ReadFileAtMost(path.string(), CloudFolder::kMaxFileBytes);
  if (file.status == FileRead::Status::Missing) return std::nullopt;
  std::string why = file.why;
  json j = file.ok() ? wz::json::Parse(file.bytes, &why) : json(json::value_t::discarded);
  if (!j.is_discarded() && !j.is_object()) why = "is not a JSON object";
  if (j.is_discarded() || !j.is_object()) {
    log::Warning("Local games services: {} {}; it is left out", path.string(), why);
    return std::nullopt;
  }
  return j;
}

// A whole number of a file, checked: one that no 64-bit integer holds reads as missing.
int64_t Int64Or(const json& j, const char* key) { return wz::json::WholeAt<int64_t>(j, key).value_or(0); }

bool WriteJson(const fs::path& path, const json& j) { return WriteFileAtomically(path.string(), j.dump()); }

// Progress as a file holds it, from 0 to 100 (a number like 1e300 reads as 100).
double Progress(const json& v) { return std::clamp(v.get<double>(), 0.0, 100.0); }

int64_t NowUnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct Version {
  uint64_t number = 0;
  std::vector<uint64_t> parents;
  SavedGame game;
  fs::path path;
};

// "v<N>.json"; anything else in the folder (a temporary file left by a kill)
// is not a version.
std::optional<uint64_t> VersionNumber(const fs::path& p) {
  std::string n = p.filename().string();
  if (n.size() < 7 || n[0] != 'v' || n.substr(n.size() - 5) != ".json") return std::nullopt;
  std::string digits = n.substr(1, n.size() - 6);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoull(digits);
}

std::optional<Version> ReadVersion(const fs::path& path, uint64_t number) {
  auto j = ReadJson(path);
  if (!j) return std::nullopt;
  Version v;
  v.number = number;
  v.path = path;
  v.game.name = j->value("name", "");
  v.game.description = j->value("description", "");
  v.game.playedTime = PlayedTime(Int64Or(*j, "playedTimeMs"));
  v.game.modifiedUnixMs = Int64Or(*j, "modifiedUnixMs");
  v.game.version = number;
  if (auto it = j->find("parents"); it != j->end() && it->is_array())
    for (const json& p : *it)
      if (p.is_number_unsigned()) v.parents.push_back(p.get<uint64_t>());
  return v;
}

std::vector<Version> ReadVersions(const fs::path& dir) {
  std::vector<Version> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    auto n = VersionNumber(entry.path());
    if (!n) continue;
    if (auto v = ReadVersion(entry.path(), *n)) out.push_back(std::move(*v));
  }
  std::sort(out.begin(), out.end(), [](const Version& a, const Version& b) { return a.number < b.number; });
  return out;
}

std::vector<const Version*> Heads(const std::vector<Version>& versions) {
  std::set<uint64_t> builtOn;
  for (const Version& v : versions) builtOn.insert(v.parents.begin(), v.parents.end());
  std::vector<const Version*> heads;
  for (const Version& v : versions)
    if (!builtOn.count(v.number)) heads.push_back(&v);
  return heads;
}

// The head a reader sees: the longest played, the newest among equals.
const Version* Longest(const std::vector<const Version*>& heads) {
  const Version* best = nullptr;
  for (const Version* h : heads)
    if (!best || h->game.playedTime > best->game.playedTime ||
        (h->game.playedTime == best->game.playedTime && h->number > best->number))
      best = h;
  return best;
}

bool WriteVersion(const fs::path& dir, uint64_t number, const std::vector<uint64_t>& parents,
                  const SavedGame& meta, const std::string& data64) {
  json j = {{"name", meta.name},
            {"version", number},
            {"parents", parents},
            {"playedTimeMs", meta.playedTime.count()},
            {"description", meta.description},
            {"modifiedUnixMs", meta.modifiedUnixMs},
            {"data", data64}};
  return WriteJson(dir / ("v" + std::to_string(number) + ".json"), j);
}

// Removes every version that is not a head (they are all built on already)
// and what a kill left half-written.
void Prune(const fs::path& dir) {
  std::vector<Version> versions = ReadVersions(dir);
  std::vector<const Version*> heads = Heads(versions);
  std::error_code ec;
  for (const Version& v : versions)
    if (std::find(heads.begin(), heads.end(), &v) == heads.end()) fs::remove(v.path, ec);
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.path().extension() == ".tmp") fs::remove(entry.path(), ec);
}

}  // namespace

std::string CloudFolder::FileName(const std::string& name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '_') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out.empty() ? "%" : out;
}

std::string CloudFolder::SavesDir(const std::string& account, const std::string& name) const {
  return root_ + "/players/" + FileName(account) + "/saves/" + FileName(name);
}

std::optional<std::vector<SavedGame>> CloudFolder::List(const std::string& account) {
  FolderLock lock(root_);
  if (!lock.held()) return std::nullopt;
  std::vector<SavedGame> out;
  fs::path saves = root_ + "/players/" + FileName(account) + "/saves";
  std::error_code ec;
  if (!fs::exists(saves, ec)) return out;
  for (const auto& entry : fs::directory_iterator(saves, ec)) {
    if (!entry.is_directory()) continue;
    std::vector<Version> versions = ReadVersions(entry.path());
    if (const Version* v = Longest(Heads(versions))) {
      SavedGame g = v->game;
      g.isOpen = false;
      out.push_back(g);
    }
  }
  if (ec) return std::nullopt;
  std::sort(out.begin(), out.end(), [](const SavedGame& a, const SavedGame& b) { return a.name < b.name; });
  return out;
}

std::optional<SavedGame> CloudFolder::Open(const std::string& account, const std::string& name) {
  FolderLock lock(root_);
  if (!lock.held()) return std::nullopt;
  fs::path dir = SavesDir(account, name);
  if (!CreatePrivateFolders(dir.string()).empty()) return std::nullopt;
  std::vector<Version> versions = ReadVersions(dir);
  std::vector<const Version*> heads = Heads(versions);
  if (heads.empty()) {
    SavedGame fresh;
    fresh.name = name;
    fresh.modifiedUnixMs = NowUnixMs();
    uint64_t number = versions.empty() ? 1 : versions.back().number + 1;
    if (!WriteVersion(dir, number, {}, fresh, "")) return std::nullopt;
    fresh.version = number;
    fresh.isOpen = true;
    return fresh;
  }
  const Version* keep = Longest(heads);
  SavedGame game = keep->game;
  if (heads.size() > 1) {
    // Conflicting versions: the longest played one goes on, built on them all.
    auto j = ReadJson(keep->path);
    std::vector<uint64_t> parents;
    for (const Version* h : heads) parents.push_back(h->number);
    uint64_t number = versions.back().number + 1;
    if (!j || !WriteVersion(dir, number, parents, game, j->value("data", ""))) return std::nullopt;
    log::Info("Local games services: \"{}\" had {} versions; kept the one played longest ({} s)", name,
              heads.size(), game.playedTime.count() / 1000);
    game.version = number;
  }
  Prune(dir);
  game.isOpen = true;
  return game;
}

size_t CloudFolder::HeadCount(const std::string& account, const std::string& name) {
  FolderLock lock(root_);
  std::vector<Version> versions = ReadVersions(SavesDir(account, name));
  return Heads(versions).size();
}

std::optional<std::vector<uint8_t>> CloudFolder::Read(const std::string& account, const SavedGame& game) {
  FolderLock lock(root_);
  if (!lock.held() || !game.isOpen) return std::nullopt;
  auto j = ReadJson(fs::path(SavesDir(account, game.name)) / ("v" + std::to_string(game.version) + ".json"));
  if (!j) return std::nullopt;
  auto bytes = crypto::Base64Decode(j->value("data", ""));
  if (!bytes) return std::nullopt;
  return *bytes;
}

std::optional<SavedGame> CloudFolder::Commit(const std::string& account, const SavedGame& game,
                                             const games_services::SavedGameUpdate& update,
                                             const std::vector<uint8_t>& data) {
  FolderLock lock(root_);
  if (!lock.held() || !game.isOpen || game.name.empty()) return std::nullopt;
  fs::path dir = SavesDir(account, game.name);
  if (!CreatePrivateFolders(dir.string()).empty()) return std::nullopt;
  std::vector<Version> versions = ReadVersions(dir);
  uint64_t number = versions.empty() ? 1 : versions.back().number + 1;
  SavedGame stored;
  stored.name = game.name;
  stored.description = update.description;
  stored.playedTime = update.playedTime;
  stored.modifiedUnixMs = NowUnixMs();
  if (!WriteVersion(dir, number, {game.version}, stored, crypto::Base64Encode(data))) return std::nullopt;
  Prune(dir);
  stored.version = number;
  stored.isOpen = true;
  return stored;
}

bool CloudFolder::ReportScore(const std::string& leaderboardId, const std::string& account,
                              const std::string& photoUrl, int64_t score) {
  FolderLock lock(root_);
  if (!lock.held()) return false;
  fs::path path = root_ + "/leaderboards/" + FileName(leaderboardId) + ".json";
  json board = ReadJson(path).value_or(json{{"entries", json::array()}});
  board["id"] = leaderboardId;
  json& entries = board["entries"];
  if (!entries.is_array()) entries = json::array();
  for (json& e : entries)
    if (e.value("player", "") == account) {
      // The board keeps each player's best.
      if (score > Int64Or(e, "score")) e["score"] = score;
      e["photoUrl"] = photoUrl;
      return WriteJson(path, board);
    }
  entries.push_back({{"player", account}, {"score", score}, {"photoUrl", photoUrl}});
  return WriteJson(path, board);
}

std::optional<std::vector<games_services::ScoreEntry>> CloudFolder::Scores(const std::string& leaderboardId,
                                                                           const std::string& account,
                                                                           int top, int around) {
  FolderLock lock(root_);
  if (!lock.held()) return std::nullopt;
  std::vector<games_services::ScoreEntry> all;
  if (auto board = ReadJson(root_ + "/leaderboards/" + FileName(leaderboardId) + ".json"))
    if (auto it = board->find("entries"); it != board->end() && it->is_array())
      for (const json& e : *it) {
        games_services::ScoreEntry s;
        s.playerName = e.value("player", "");
        s.score = Int64Or(e, "score");
        s.photoUrl = e.value("photoUrl", "");
        s.isThisPlayer = s.playerName == account;
        all.push_back(s);
      }
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return a.score != b.score ? a.score > b.score : a.playerName < b.playerName;
  });
  int me = -1;
  for (size_t i = 0; i < all.size(); ++i) {
    all[i].rank = int(i) + 1;
    if (all[i].isThisPlayer) me = int(i);
  }
  std::vector<games_services::ScoreEntry> out;
  for (int i = 0; i < int(all.size()); ++i)
    if (i < top || (me >= 0 && i >= me - around && i <= me + around)) out.push_back(all[size_t(i)]);
  return out;
}

std::vector<std::string> CloudFolder::LeaderboardIds() {
  FolderLock lock(root_);
  std::vector<std::string> ids;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root_ + "/leaderboards", ec))
    if (auto board = ReadJson(entry.path()); board && board->contains("id") && (*board)["id"].is_string())
      ids.push_back((*board)["id"].get<std::string>());
  std::sort(ids.begin(), ids.end());
  return ids;
}

bool CloudFolder::ReportProgress(const std::string& account, const std::string& achievementId,
                                 double progress) {
  FolderLock lock(root_);
  if (!lock.held()) return false;
  fs::path path = root_ + "/players/" + FileName(account) + "/achievements.json";
  json all = ReadJson(path).value_or(json::object());
  double now = std::clamp(progress, 0.0, 100.0);
  // Progress never goes back.
  if (auto it = all.find(achievementId); it != all.end() && it->is_number())
    now = std::max(now, Progress(*it));
  all[achievementId] = now;
  return WriteJson(path, all);
}

std::optional<std::map<std::string, double>> CloudFolder::Achievements(const std::string& account) {
  FolderLock lock(root_);
  if (!lock.held()) return std::nullopt;
  std::map<std::string, double> out;
  if (auto all = ReadJson(root_ + "/players/" + FileName(account) + "/achievements.json"))
    for (auto& [id, v] : all->items())
      if (v.is_number()) out[id] = Progress(v);
  return out;
}

}  // namespace wz::local
