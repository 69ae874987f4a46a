// A recording handed to --replay (a bug report from someone else), read and
// its data folder restored as the program does before the game starts. The
// oracle: every restored file lands inside the folder it is restored into,
// as a plain file (never a link, never through "..", never at an absolute
// path), holds the bytes the recording gives for it, and the recording's
// own stand-in settings are never among them.
#include <fstream>
#include <iterator>
#include <map>

#include "platform/crypto.h"
#include "platform/game_record.h"
#include "platform/json.h"
#include "platform/local/stand_in_settings.h"
#include "support/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

// The names in the header's copy of the data folder, as an independent
// reading of the first line sees them (none when it is no JSON object).
std::map<std::string, std::optional<std::string>> RecordedFiles(std::string_view input) {
  std::map<std::string, std::optional<std::string>> files;
  const wz::json::Json header = wz::json::Parse<wz::json::Json>(input.substr(0, input.find('\n')));
  if (!header.is_object() || !header.contains("data") || !header["data"].is_object()) return files;
  for (auto& [name, value] : header["data"].items()) {
    std::optional<std::string> bytes;
    if (value.is_string())
      if (auto b = wz::crypto::Base64Decode(value.get<std::string>())) bytes = std::string(b->begin(), b->end());
    files[name] = bytes;
  }
  return files;
}

bool StaysInside(const std::string& name) {
  const fs::path p(name);
  if (p.is_absolute() || name.empty()) return false;
  const fs::path normal = p.lexically_normal();
  return !normal.empty() && *normal.begin() != ".." && normal != ".";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int quiet = (fuzz::QuietLog(), 0);
  (void)quiet;
  const fs::path root = fuzz::Scratch();
  const fs::path recording = root / "recording.jsonl";
  const fs::path sandbox = root / "sandbox";
  const fs::path folder = sandbox / "data";
  fs::remove_all(sandbox);
  // A replay without --data-dir restores into a fresh empty folder of its own.
  fs::create_directories(folder);
  const std::string input = fuzz::Text(data, size);
  fuzz::WriteFile(recording, input);

  std::string error;
  std::unique_ptr<wz::GameRecord> record = wz::GameRecord::Replay(recording.string(), error);
  if (!record) return 0;
  fuzz::Check(record->replaying(), "a recording read to replay does not replay");
  (void)record->StandInsNote("");
  if (!record->RestoreDataFolder(folder.string(), error)) return 0;

  if (std::string stray = fuzz::StrayEntry(sandbox); !stray.empty()) fuzz::Fail("restore: " + stray);
  for (const auto& entry : fs::directory_iterator(sandbox))
    fuzz::Check(entry.path() == folder, "restore: " + entry.path().string() + " was written beside the folder");
  fuzz::Check(!fs::exists(folder / wz::local::StandInSettings::FILE_NAME),
              "restore: the recording's own stand-in settings were put into the data folder");
  for (const auto& [name, bytes] : RecordedFiles(input)) {
    fuzz::Check(StaysInside(name), "restore: a recording naming \"" + name + "\" was restored");
    if (!bytes || name == wz::local::StandInSettings::FILE_NAME) continue;
    std::error_code ec;
    const fs::path file = folder / name;
    fuzz::Check(fs::is_regular_file(fs::symlink_status(file, ec)), "restore: " + name + " is missing");
    std::ifstream in(file, std::ios::binary);
    const std::string restored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fuzz::Check(restored == *bytes, "restore: " + name + " holds other bytes than the recording gives");
  }
  return 0;
}
