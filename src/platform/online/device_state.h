#pragma once
// What the client of our server keeps on the device, in one file of the
// data folder ("online.json"): who the device is to the server (its id and
// secret, made here once), the session it holds, the saved games as the
// server last showed them, and what the game handed over that has not
// reached the server yet (each saved game's newest commit, each board's best
// score, each achievement's highest progress). The file is replaced whole
// (written aside, flushed, renamed), so a kill at any moment leaves the old
// state or the new one. It is bounded: at most kMaxSaves saved games of at
// most kMaxSaveBytes each, and kMaxReports scores and progresses.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/online/server_answers.h"

namespace wz::online {

bool operator==(const SaveMeta& a, const SaveMeta& b);
bool operator==(const SaveData& a, const SaveData& b);

struct PendingCommit {
  std::string requestId;  // the same on every retry: the server stores it once
  int64_t playedTimeMs = 0;
  std::string description;
  std::vector<uint8_t> data;
  bool operator==(const PendingCommit&) const = default;
};

struct DeviceState {
  static constexpr const char* FILE_NAME = "online.json";
  static constexpr size_t kMaxSaves = 8;
  static constexpr size_t kMaxReports = 64;
  // The file with every saved game and commit at its largest, in Base64.
  static constexpr size_t kMaxFileBytes = 2 * kMaxSaves * (kMaxSaveBytes * 4 / 3 + 4096) + 65536;

  std::string server;  // the address this state belongs to
  std::string deviceId, deviceSecret;
  std::string token;
  int64_t tokenExpiresUnixMs = 0;
  bool signedIn = false;  // the server took this device once: a silent sign-in succeeds from here
  std::string displayName;
  std::map<std::string, SaveData> saves;          // as the server last showed them
  std::map<std::string, PendingCommit> commits;   // not yet on the server
  std::map<std::string, int64_t> scores;          // best not yet reported, by board
  std::map<std::string, double> progress;         // highest not yet reported, by achievement

  std::string Write() const;
  // Reads a text this class wrote; none (with the reason) when it is not one.
  static std::optional<DeviceState> Read(std::string_view text, std::string& why);
  bool operator==(const DeviceState&) const = default;
};

}  // namespace wz::online
