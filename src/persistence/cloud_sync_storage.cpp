/*
 * Recognises cloud bundles this device produced by keeping their hashes instead of the bundles.
 * RecordSent and RecordConfirmed hash a bundle and save the record; IsOwn hashes a candidate the
 * same way and looks for it in both fields. Load comes first, since it sets the secret that Save
 * uses.
 */
#include "persistence/cloud_sync_storage.h"

#include <algorithm>

#include <fmt/format.h>

#include "persistence/store_entry.h"
#include "platform/json.h"
#include "platform/log.h"

namespace {

struct Record {
  std::string confirmed;
  std::vector<std::string> sent;

  template <class V>
  void VisitFields(V& v) {
    v("confirmed", confirmed);
    v("sent", sent);
  }
};

}  // namespace

void CloudSyncStorage::Load(const std::string& secret) {
  secret_ = secret;
  // Cleared before reading, so a missing or unreadable record leaves nothing from an earlier Load.
  confirmed.clear();
  sent.clear();
  auto text = store_entry::Load(FILE_NAME, secret_);
  if (!text) return;
  try {
    if (auto record = wz::json::Read<Record>(*text)) {
      confirmed = record->confirmed;
      sent = record->sent;
    }
  } catch (const std::exception& e) {
    // Without the record every cloud copy counts as another device's.
    wz::log::Exception(e);
  }
}

void CloudSyncStorage::Save() {
  store_entry::Save(FILE_NAME, secret_, wz::json::Write(Record{confirmed, sent}));
}

void CloudSyncStorage::RecordSent(const std::string& bundleJson) {
  sent.push_back(Fingerprint(bundleJson));
  // Drops from the front, where the oldest are: a fifth entry pushes out the first.
  if (sent.size() > kKeptSent) sent.erase(sent.begin(), sent.end() - kKeptSent);
  Save();
}

void CloudSyncStorage::RecordConfirmed(const std::string& bundleJson) {
  std::string fingerprint = Fingerprint(bundleJson);
  // A repeated confirmation changes nothing, so the file is not written again.
  if (fingerprint == confirmed) return;
  confirmed = std::move(fingerprint);
  Save();
}

bool CloudSyncStorage::IsOwn(const std::string& bundleJson) const {
  const std::string fingerprint = Fingerprint(bundleJson);
  return fingerprint == confirmed || std::find(sent.begin(), sent.end(), fingerprint) != sent.end();
}

std::string CloudSyncStorage::Fingerprint(const std::string& text) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return fmt::format("{:016x}", h);
}
