#include "platform/local/cloud_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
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
    why_ = CreatePrivateFolders(root);
    if (!why_.empty()) return;
    fd_ = ::open((root + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      why_ = std::string("its lock file cannot be opened (") + std::strerror(errno) + ")";
    } else if (::flock(fd_, LOCK_EX) != 0) {
      why_ = std::string("it cannot be locked (") + std::strerror(errno) + ")";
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
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  std::string why_;
};

// What reading one of the folder's JSON files gave.
struct JsonFile {
  enum class State { Ok, Missing, Damaged, Unreadable };
  State state = State::Missing;
  json value;       // the object, when Ok
  std::string why;  // Damaged and Unreadable: what to say after the file's name
  bool ok() const { return state == State::Ok; }
};

JsonFile Damaged(std::string why) { return {JsonFile::State::Damaged, {}, std::move(why)}; }

// A file of the folder as a JSON object. One too big or nested too deep for
// any the game writes is damaged; one that cannot be read (a permission, an
// I/O error) is told apart, so that it is never written over as if damaged.
JsonFile ReadJson(const fs::path& path) {
  FileRead file = ReadFileAtMost(path.string(), CloudFolder::kMaxFileBytes);
  switch (file.status) {
    case FileRead::Status::Missing: return {};
    case FileRead::Status::Failed: return {JsonFile::State::Unreadable, {}, file.why};
    case FileRead::Status::TooLarge: return Damaged(file.why);
    case FileRead::Status::Ok: break;
  }
  std::string why;
  json j = wz::json::Parse(file.bytes, &why);
  if (j.is_discarded()) return Damaged(why);
  if (!j.is_object()) return Damaged("is not a JSON object");
  return {JsonFile::State::Ok, std::move(j), ""};
}

// A whole number of a file, checked: one that no 64-bit integer holds reads as missing.
int64_t Int64Or(const json& j, const char* key) { return wz::json::WholeAt<int64_t>(j, key).value_or(0); }

// Progress as a file holds it, from 0 to 100 (a number like 1e300 reads as 100).
double Progress(const json& v) { return std::clamp(v.get<double>(), 0.0, 100.0); }

bool WriteJson(const fs::path& path, const json& j) {
  // A text of another device's making may hold bytes that are not UTF-8.
  return WriteFileAtomically(path.string(), j.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Wall-clock time, which can jump and differ between devices. It is only stored with a version;
// the order of versions comes from their numbers.
int64_t NowUnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// What a version file says, without the saved data itself. The path is kept so that Prune can
// delete the file and Open can read its data when it has to copy it.
struct Version {
  uint64_t number = 0;
  std::vector<uint64_t> parents;
  SavedGame game;
  fs::path path;
};

// The number in a version's file name "v<N>.json": none for a file that is
// not a version (a temporary file left by a kill), and `foreign` too for a
// number written otherwise than the folder writes them or above kMaxVersion.
std::optional<uint64_t> VersionNumber(const std::string& n, bool& foreign) {
  foreign = false;
  if (n.size() < 7 || n[0] != 'v' || n.substr(n.size() - 5) != ".json") return std::nullopt;
  const std::string digits = n.substr(1, n.size() - 6);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  uint64_t number = 0;
  auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (err != std::errc() || end != digits.data() + digits.size() || number > CloudFolder::kMaxVersion ||
      (digits.size() > 1 && digits[0] == '0')) {
    foreign = true;
    return std::nullopt;
  }
  return number;
}

// A version file, checked: Ok with `out` filled, or why it cannot be used.
// The name inside must be the one its folder is named after: a name from a
// file never chooses where anything is read or written.
JsonFile ReadVersion(const fs::path& path, uint64_t number, Version& out) {
  JsonFile file = ReadJson(path);
  if (!file.ok()) return file;
  const json& j = file.value;
  try {
    out.number = number;
    out.path = path;
    out.game.name = j.value("name", "");
    out.game.description = j.value("description", "");
    out.game.playedTime = PlayedTime(Int64Or(j, "playedTimeMs"));
    out.game.modifiedUnixMs = Int64Or(j, "modifiedUnixMs");
    out.game.version = number;
    if (auto it = j.find("data"); it != j.end() && !it->is_string())
      return Damaged("holds data that is not text");
    if (auto it = j.find("parents"); it != j.end() && it->is_array())
      for (const json& p : *it)
        // A version builds only on older ones: a list naming later numbers
        // would hide (and prune) every version still to come.
        if (p.is_number_unsigned() && p.get<uint64_t>() < number) out.parents.push_back(p.get<uint64_t>());
  } catch (const json::exception&) {
    return Damaged("holds a value of the wrong type");
  }
  if (CloudFolder::FileName(out.game.name) != path.parent_path().filename().string())
    return Damaged("names another saved game");
  return file;
}

// The result points into `versions`, which must outlive it and stay unchanged. With version 3 and
// versions 4 and 5 both naming 3 as parent, builtOn is {3} and the heads are 4 and 5.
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
  // Stays null when there are no heads, which List uses to leave a folder out.
  const Version* best = nullptr;
  for (const Version* h : heads)
    if (!best || h->game.playedTime > best->game.playedTime ||
        (h->game.playedTime == best->game.playedTime && h->number > best->number))
      best = h;
  return best;
}

// `data64` is already Base64 text, so Open can carry a version's data over to a new file without
// decoding it.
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

// A leaderboard entry as the folder writes it, or none.
std::optional<games_services::ScoreEntry> ReadEntry(const json& e) {
  if (!e.is_object()) return std::nullopt;
  auto player = e.find("player"), score = e.find("score"), photo = e.find("photoUrl");
  if (player == e.end() || !player->is_string() || score == e.end() || !score->is_number_integer())
    return std::nullopt;
  if (photo != e.end() && !photo->is_string()) return std::nullopt;
  games_services::ScoreEntry s;
  s.playerName = player->get<std::string>();
  auto whole = wz::json::Whole<int64_t>(*score);
  if (!whole) return std::nullopt;
  s.score = *whole;
  if (photo != e.end()) s.photoUrl = photo->get<std::string>();
  return s;
}

// The entries of a board that can be used; how many could not.
std::vector<json> UsableEntries(const json& board, size_t& damaged) {
  std::vector<json> out;
  damaged = 0;
  auto it = board.find("entries");
  if (it == board.end()) return out;
  if (!it->is_array()) {
    damaged = 1;
    return out;
  }
  for (const json& e : *it)
    if (ReadEntry(e))
      out.push_back(e);
    else
      ++damaged;
  return out;
}

}  // namespace

// The problems said so far, by the file or folder they are about: a line is
// logged when it differs from the last one said of its subject, and a
// subject that is fine again is forgotten, with a line when a failure ends.
class CloudFolder::Notes {
 public:
  void Fail(const std::string& subject, const std::string& line) { Say(subject, line, true); }
  void Damaged(const std::string& subject, const std::string& line) { Say(subject, line, false); }
  void Fine(const std::string& subject) {
    std::lock_guard lock(mutex_);
    auto it = said_.find(subject);
    if (it == said_.end()) return;
    if (it->second.failure) log::Info("Local games services: {} can be used again", subject);
    said_.erase(it);
  }

 private:
  struct Said {
    std::string line;
    bool failure = false;
  };
  void Say(const std::string& subject, const std::string& line, bool failure) {
    std::lock_guard lock(mutex_);
    Said& said = said_[subject];
    if (said.line == line) return;
    said = {line, failure};
    if (failure)
      log::Error("Local games services: {}", line);
    else
      log::Warning("Local games services: {}", line);
  }
  std::mutex mutex_;
  std::map<std::string, Said> said_;
};

// The versions of one saved game.
struct CloudFolder::Versions {
  std::vector<Version> good;  // the ones that can be used, oldest first
  std::set<uint64_t> taken;   // the numbers of every version file, usable or not
  std::string unreadable;     // the folder cannot be read: why; "" when it can
  // A number no version file holds: one past the highest, or the lowest free
  // when a file already holds the highest there may be.
  uint64_t Next() const {
    if (taken.empty()) return 1;
    if (*taken.rbegin() < kMaxVersion) return *taken.rbegin() + 1;
    uint64_t n = 1;
    while (taken.count(n)) ++n;
    return n;
  }
};

CloudFolder::CloudFolder(std::string root) : root_(std::move(root)), notes_(std::make_unique<Notes>()) {}
CloudFolder::~CloudFolder() = default;

std::string CloudFolder::FileName(const std::string& name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The byte must be unsigned: a negative char is not valid for isalnum and would give a wrong
  // index into `hex`. "a/b" becomes "a%2Fb".
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '_') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  // An empty name still needs a file name. A lone "%" cannot clash with another name, since
  // elsewhere two hex digits follow each "%".
  return out.empty() ? "%" : out;
}

std::string CloudFolder::SavesDir(const std::string& account, const std::string& name) const {
  return root_ + "/players/" + FileName(account) + "/saves/" + FileName(name);
}

bool CloudFolder::Usable(const std::string& lockProblem) {
  if (!lockProblem.empty()) {
    notes_->Fail(root_, "the cloud folder " + root_ + " cannot be used: " + lockProblem);
    return false;
  }
  notes_->Fine(root_);
  RemoveLeftovers();
  return true;
}

void CloudFolder::RemoveLeftovers() {
  if (tidied_.exchange(true)) return;
  // Under the lock no writer of the folder is at work, and a temporary file
  // whose writer still runs is kept all the same.
  std::error_code ec;
  RemoveStaleTemporaryFiles(root_ + "/leaderboards");
  for (fs::directory_iterator it(root_ + "/players", ec), end; !ec && it != end; it.increment(ec)) {
    RemoveStaleTemporaryFiles(it->path().string());
    std::error_code inner;
    for (fs::directory_iterator s(it->path() / "saves", inner); !inner && s != end; s.increment(inner))
      RemoveStaleTemporaryFiles(s->path().string());
  }
}

CloudFolder::Versions CloudFolder::ReadVersions(const std::string& dir) {
  Versions out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  if (ec == std::errc::no_such_file_or_directory) return out;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    const std::string name = path.filename().string();
    bool foreign = false;
    auto n = VersionNumber(name, foreign);
    if (foreign)
      notes_->Damaged(path.string(), path.string() + " is not a version number this folder writes; left out");
    if (!n) continue;
    out.taken.insert(*n);
    Version v;
    JsonFile file = ReadVersion(path, *n, v);
    if (file.ok()) {
      notes_->Fine(path.string());
      out.good.push_back(std::move(v));
    } else if (file.state == JsonFile::State::Damaged) {
      notes_->Damaged(path.string(), path.string() + " is damaged and left out: it " + file.why);
    } else if (file.state == JsonFile::State::Unreadable) {
      // Its number stays taken, so nothing is ever written over it.
      notes_->Fail(path.string(), path.string() + " " + file.why + "; it is left out and kept as it is");
    }
  }
  if (ec && out.unreadable.empty()) out.unreadable = dir + " cannot be read (" + ec.message() + ")";
  std::sort(out.good.begin(), out.good.end(),
            [](const Version& a, const Version& b) { return a.number < b.number; });
  return out;
}

// Writes a new version built on `parents`; its number, or none. When the
// number had to come from below (see Versions::Next) it cannot name them as
// what it was built on, so the versions it replaces are removed here rather
// than by the next prune.
std::optional<uint64_t> CloudFolder::WriteOn(const std::string& dir, const Versions& versions,
                                             const std::vector<uint64_t>& parents, const SavedGame& meta,
                                             const std::string& data64) {
  const uint64_t number = versions.Next();
  const bool below = std::any_of(parents.begin(), parents.end(), [&](uint64_t p) { return p >= number; });
  if (!WriteVersion(dir, number, below ? std::vector<uint64_t>{} : parents, meta, data64))
    return std::nullopt;
  if (below) {
    std::error_code ec;
    for (const Version& v : versions.good)
      if (std::find(parents.begin(), parents.end(), v.number) != parents.end()) fs::remove(v.path, ec);
  }
  return number;
}

// Removes every version that is not a head (they are all built on already)
// and what a kill left half-written. Files that could not be used stay.
void CloudFolder::Prune(const std::string& dir) {
  Versions versions = ReadVersions(dir);
  std::vector<const Version*> heads = Heads(versions.good);
  std::error_code ec;
  for (const Version& v : versions.good)
    if (std::find(heads.begin(), heads.end(), &v) == heads.end()) fs::remove(v.path, ec);
  RemoveStaleTemporaryFiles(dir);
}

std::optional<std::vector<SavedGame>> CloudFolder::List(const std::string& account) {
  FolderLock lock(root_);
  if (!Usable(lock.why())) return std::nullopt;
  std::vector<SavedGame> out;
  const std::string saves = root_ + "/players/" + FileName(account) + "/saves";
  std::error_code ec;
  fs::directory_iterator it(saves, ec), end;
  if (ec == std::errc::no_such_file_or_directory) return out;
  std::string unreadable;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (!it->is_directory(kind)) continue;
    Versions versions = ReadVersions(it->path().string());
    if (!versions.unreadable.empty() && unreadable.empty()) unreadable = versions.unreadable;
    if (const Version* v = Longest(Heads(versions.good))) {
      SavedGame g = v->game;
      g.isOpen = false;
      out.push_back(g);
    }
  }
  if (ec && unreadable.empty()) unreadable = saves + " cannot be read (" + ec.message() + ")";
  if (!unreadable.empty()) {
    notes_->Fail(saves, "cannot list the saved games of \"" + account + "\": " + unreadable);
    return std::nullopt;
  }
  notes_->Fine(saves);
  std::sort(out.begin(), out.end(), [](const SavedGame& a, const SavedGame& b) { return a.name < b.name; });
  return out;
}

std::optional<SavedGame> CloudFolder::Open(const std::string& account, const std::string& name) {
  FolderLock lock(root_);
  if (!Usable(lock.why())) return std::nullopt;
  const std::string dir = SavesDir(account, name);
  auto fail = [&](const std::string& why) -> std::optional<SavedGame> {
    notes_->Fail(dir, "cannot open \"" + name + "\": " + why);
    return std::nullopt;
  };
  if (std::string why = CreatePrivateFolders(dir); !why.empty()) return fail(dir + ": " + why);
  Versions versions = ReadVersions(dir);
  if (!versions.unreadable.empty()) return fail(versions.unreadable);
  std::vector<const Version*> heads = Heads(versions.good);
  SavedGame game;
  if (heads.empty()) {
    game.name = name;
    game.modifiedUnixMs = NowUnixMs();
    auto number = WriteOn(dir, versions, {}, game, "");
    if (!number) return fail("a new version cannot be written in " + dir);
    game.version = *number;
  } else {
    const Version* keep = Longest(heads);
    game = keep->game;
    if (heads.size() > 1) {
      // Conflicting versions: the longest played one goes on, built on them all.
      Version again;
      JsonFile file = ReadVersion(keep->path, keep->number, again);
      if (!file.ok()) return fail(keep->path.string() + " " + file.why);
      std::vector<uint64_t> parents;
      for (const Version* h : heads) parents.push_back(h->number);
      auto number = WriteOn(dir, versions, parents, game, file.value.value("data", ""));
      if (!number) return fail("a new version cannot be written in " + dir);
      log::Info("Local games services: \"{}\" had {} versions; kept the one played longest ({} s)", name,
                heads.size(), game.playedTime.count() / 1000);
      game.version = *number;
    }
    Prune(dir);
  }
  notes_->Fine(dir);
  game.isOpen = true;
  return game;
}

size_t CloudFolder::HeadCount(const std::string& account, const std::string& name) {
  FolderLock lock(root_);
  Versions versions = ReadVersions(SavesDir(account, name));
  return Heads(versions.good).size();
}

std::optional<std::vector<uint8_t>> CloudFolder::Read(const std::string& account, const SavedGame& game) {
  FolderLock lock(root_);
  if (!Usable(lock.why()) || !game.isOpen) return std::nullopt;
  const std::string dir = SavesDir(account, game.name);
  const fs::path path = fs::path(dir) / ("v" + std::to_string(game.version) + ".json");
  auto fail = [&](const std::string& why) -> std::optional<std::vector<uint8_t>> {
    notes_->Fail(dir, "cannot read \"" + game.name + "\": " + why);
    return std::nullopt;
  };
  Version v;
  JsonFile file = ReadVersion(path, game.version, v);
  if (file.state == JsonFile::State::Missing) return fail(path.string() + " is gone");
  if (!file.ok()) return fail(path.string() + " " + file.why);
  auto bytes = crypto::Base64Decode(file.value.value("data", ""));
  if (!bytes) return fail(path.string() + " holds data that is not Base64");
  notes_->Fine(dir);
  return *bytes;
}

std::optional<SavedGame> CloudFolder::Commit(const std::string& account, const SavedGame& game,
                                             const games_services::SavedGameUpdate& update,
                                             const std::vector<uint8_t>& data) {
  FolderLock lock(root_);
  if (!Usable(lock.why()) || !game.isOpen || game.name.empty()) return std::nullopt;
  const std::string dir = SavesDir(account, game.name);
  auto fail = [&](const std::string& why) -> std::optional<SavedGame> {
    notes_->Fail(dir, "cannot commit \"" + game.name + "\": " + why);
    return std::nullopt;
  };
  if (std::string why = CreatePrivateFolders(dir); !why.empty()) return fail(dir + ": " + why);
  Versions versions = ReadVersions(dir);
  if (!versions.unreadable.empty()) return fail(versions.unreadable);
  SavedGame stored;
  stored.name = game.name;
  stored.description = update.description;
  stored.playedTime = update.playedTime;
  stored.modifiedUnixMs = NowUnixMs();
  auto number = WriteOn(dir, versions, {game.version}, stored, crypto::Base64Encode(data));
  if (!number) return fail("a new version cannot be written in " + dir);
  Prune(dir);
  notes_->Fine(dir);
  stored.version = *number;
  stored.isOpen = true;
  return stored;
}

bool CloudFolder::ReportScore(const std::string& leaderboardId, const std::string& account,
                              const std::string& photoUrl, int64_t score) {
  FolderLock lock(root_);
  if (!Usable(lock.why())) return false;
  const fs::path path = root_ + "/leaderboards/" + FileName(leaderboardId) + ".json";
  JsonFile file = ReadJson(path);
  if (file.state == JsonFile::State::Unreadable) {
    notes_->Fail(path.string(), "cannot report a score: " + path.string() + " " + file.why);
    return false;
  }
  if (file.state == JsonFile::State::Damaged)
    notes_->Damaged(path.string(), path.string() + " is damaged and starts anew: it " + file.why);
  json board = file.ok() ? std::move(file.value) : json::object();
  size_t damaged = 0;
  std::vector<json> entries = UsableEntries(board, damaged);
  if (damaged)
    notes_->Damaged(path.string(), path.string() + " has damaged entries (" + std::to_string(damaged) +
                                       "); they are left out");
  bool found = false;
  for (json& e : entries)
    if (e["player"].get<std::string>() == account) {
      // The board keeps each player's best.
      if (score > Int64Or(e, "score")) e["score"] = score;
      e["photoUrl"] = photoUrl;
      found = true;
      break;
    }
  if (!found) entries.push_back({{"player", account}, {"score", score}, {"photoUrl", photoUrl}});
  board["id"] = leaderboardId;
  board["entries"] = std::move(entries);
  if (!WriteJson(path, board)) {
    notes_->Fail(path.string(), "cannot report a score: " + path.string() + " cannot be written");
    return false;
  }
  if (!damaged && file.state != JsonFile::State::Damaged) notes_->Fine(path.string());
  return true;
}

std::optional<std::vector<games_services::ScoreEntry>> CloudFolder::Scores(const std::string& leaderboardId,
                                                                           const std::string& account,
                                                                           int top, int around) {
  FolderLock lock(root_);
  if (!Usable(lock.why())) return std::nullopt;
  const fs::path path = root_ + "/leaderboards/" + FileName(leaderboardId) + ".json";
  JsonFile file = ReadJson(path);
  if (file.state == JsonFile::State::Unreadable) {
    notes_->Fail(path.string(), "cannot load the scores: " + path.string() + " " + file.why);
    return std::nullopt;
  }
  if (file.state == JsonFile::State::Damaged)
    notes_->Damaged(path.string(), path.string() + " is damaged and left out: it " + file.why);
  std::vector<games_services::ScoreEntry> all;
  size_t damaged = 0;
  if (file.ok())
    for (const json& e : UsableEntries(file.value, damaged)) {
      games_services::ScoreEntry s = *ReadEntry(e);
      s.isThisPlayer = s.playerName == account;
      all.push_back(s);
    }
  if (damaged)
    notes_->Damaged(path.string(), path.string() + " has damaged entries (" + std::to_string(damaged) +
                                       "); they are left out");
  else if (file.state != JsonFile::State::Damaged)
    notes_->Fine(path.string());
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return a.score != b.score ? a.score > b.score : a.playerName < b.playerName;
  });
  int64_t me = -1;
  for (size_t i = 0; i < all.size(); ++i) {
    all[i].rank = int(i) + 1;
    if (all[i].isThisPlayer) me = int64_t(i);
  }
  std::vector<games_services::ScoreEntry> out;
  for (int64_t i = 0; i < int64_t(all.size()); ++i)
    if (i < top || (me >= 0 && i >= me - around && i <= me + around)) out.push_back(all[size_t(i)]);
  return out;
}

std::vector<std::string> CloudFolder::LeaderboardIds() {
  FolderLock lock(root_);
  std::vector<std::string> ids;
  std::error_code ec;
  for (fs::directory_iterator it(root_ + "/leaderboards", ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".json") continue;
    JsonFile board = ReadJson(it->path());
    if (auto id = board.value.find("id"); board.ok() && id != board.value.end() && id->is_string())
      ids.push_back(id->get<std::string>());
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

bool CloudFolder::ReportProgress(const std::string& account, const std::string& achievementId,
                                 double progress) {
  FolderLock lock(root_);
  if (!Usable(lock.why())) return false;
  const fs::path path = root_ + "/players/" + FileName(account) + "/achievements.json";
  JsonFile file = ReadJson(path);
  if (file.state == JsonFile::State::Unreadable) {
    notes_->Fail(path.string(), "cannot report an achievement: " + path.string() + " " + file.why);
    return false;
  }
  if (file.state == JsonFile::State::Damaged)
    notes_->Damaged(path.string(), path.string() + " is damaged and starts anew: it " + file.why);
  json all = file.ok() ? std::move(file.value) : json::object();
  double now = std::clamp(progress, 0.0, 100.0);
  // Progress never goes back.
  if (auto it = all.find(achievementId); it != all.end() && it->is_number())
    now = std::max(now, Progress(*it));
  all[achievementId] = now;
  if (!WriteJson(path, all)) {
    notes_->Fail(path.string(), "cannot report an achievement: " + path.string() + " cannot be written");
    return false;
  }
  if (file.state != JsonFile::State::Damaged) notes_->Fine(path.string());
  return true;
}

std::optional<std::map<std::string, double>> CloudFolder::Achievements(const std::string& account) {
  FolderLock lock(root_);
  if (!Usable(lock.why())) return std::nullopt;
  const fs::path path = root_ + "/players/" + FileName(account) + "/achievements.json";
  JsonFile file = ReadJson(path);
  if (file.state == JsonFile::State::Unreadable) {
    notes_->Fail(path.string(), "cannot load the achievements: " + path.string() + " " + file.why);
    return std::nullopt;
  }
  if (file.state == JsonFile::State::Damaged)
    notes_->Damaged(path.string(), path.string() + " is damaged and left out: it " + file.why);
  else
    notes_->Fine(path.string());
  std::map<std::string, double> out;
  if (file.ok())
    for (auto& [id, v] : file.value.items())
      if (v.is_number()) out[id] = Progress(v);
  return out;
}

}  // namespace wz::local
