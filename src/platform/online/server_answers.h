#pragma once
// What our server answers (server/API.md), read from the bytes that came
// over the network. Every reader takes any text, however long, broken or
// hostile, and gives either the value or the reason it was refused (worded
// to follow "the server's answer" in a log line); nothing it returns is
// unchecked: tokens, names, ids and codes are bounded and of their
// alphabets, numbers whole where they must be and in range, and texts meant
// for the screen valid UTF-8 without control characters.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/games_services.h"

namespace wz::online {

// The largest saved game the server keeps (its default "maxSaveBytes").
inline constexpr size_t kMaxSaveBytes = 256 * 1024;
// No answer of ours is bigger: a save's Base64 with its metadata.
inline constexpr long long kMaxAnswerBytes = 1 << 20;

struct Session {
  std::string token;
  int64_t expiresAtUnixMs = 0;
  std::string displayName;
};

struct SaveMeta {
  std::string name;
  uint64_t version = 0;
  int64_t playedTimeMs = 0;
  std::string description;
  int64_t modifiedUnixMs = 0;
};

struct SaveData {
  SaveMeta meta;
  std::vector<uint8_t> data;
};

struct ServerError {
  std::string code;  // "version_conflict", "token_expired", ...
  std::string message;
};

struct Scores {
  // The best rows and those around the player, merged, best first.
  std::vector<games_services::ScoreEntry> rows;
};

struct AchievementState {
  std::string id;
  double progress = 0;  // 0 to 100
  bool unlocked = false;
};

struct LinkCode {
  std::string code;  // "XXXX-XXXX"
  int64_t expiresAtUnixMs = 0;
};

// POST /v1/sessions and POST /v1/link-codes/join.
std::optional<Session> ReadSession(std::string_view body, std::string& why);
// GET /v1/saves/{name} and the 200 of PUT /v1/saves/{name}.
std::optional<SaveMeta> ReadSaveMeta(std::string_view body, std::string& why);
// GET /v1/saves/{name}/data.
std::optional<SaveData> ReadSaveData(std::string_view body, std::string& why);
// The 409 of a commit: the newer version, with its data.
std::optional<SaveData> ReadConflict(std::string_view body, std::string& why);
// GET /v1/saves.
std::optional<std::vector<SaveMeta>> ReadSaveList(std::string_view body, std::string& why);
// GET /v1/leaderboards/{id}/scores.
std::optional<Scores> ReadScores(std::string_view body, std::string& why);
// GET /v1/achievements.
std::optional<std::vector<AchievementState>> ReadAchievements(std::string_view body, std::string& why);
// GET and PUT /v1/me: the display name.
std::optional<std::string> ReadAccountName(std::string_view body, std::string& why);
// POST /v1/link-codes.
std::optional<LinkCode> ReadLinkCode(std::string_view body, std::string& why);
// GET /v1/settings: an object of booleans and whole numbers.
std::optional<nlohmann::json> ReadSettings(std::string_view body, std::string& why);
// Any failure's body; none when it is not one of ours.
std::optional<ServerError> ReadError(std::string_view body);

// The rules the readers apply, for what the client itself sends or keeps.
bool IsSaveName(std::string_view name);     // 1-100 of A-Z a-z 0-9 . - _
bool IsId(std::string_view id, size_t min, size_t max);  // of A-Z a-z 0-9 - _
// Valid UTF-8 of at most `maxBytes`, without control characters.
bool IsShownText(std::string_view text, size_t maxBytes);

}  // namespace wz::online
