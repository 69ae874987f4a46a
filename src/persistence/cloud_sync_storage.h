#pragma once
// What this device has sent to the cloud saved game, kept in the file store:
// a fingerprint of the bundle of its last confirmed commit and of the latest
// few it sent. When the copy read from the cloud at start is one of these and
// the local saves have moved on since (a commit cut short by the app's end,
// play without the network), the local saves go up instead of the older copy
// coming down over them. A copy another device committed is none of these, so
// it comes down as usual.
#include <string>
#include <vector>

class CloudSyncStorage {
 public:
  static inline const std::string FILE_NAME = "H_cloud_sync";
  static constexpr size_t kKeptSent = 4;  // commits may overlap: the latest few are kept

  std::string confirmed;          // the last commit the cloud took
  std::vector<std::string> sent;  // the latest commits sent, oldest first

  // Keeps the password and reads the record (none yet: nothing sent).
  void Load(const std::string& secret);
  // A commit of `bundleJson` goes out, or came back as taken: remembered and saved.
  void RecordSent(const std::string& bundleJson);
  void RecordConfirmed(const std::string& bundleJson);
  // True when a bundle with this JSON was sent from this device.
  bool IsOwn(const std::string& bundleJson) const;
  // 64-bit FNV-1a of the text, in hex: enough to tell two bundles apart.
  static std::string Fingerprint(const std::string& text);

 private:
  void Save();
  std::string secret_;
};
