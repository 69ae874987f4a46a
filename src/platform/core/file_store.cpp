#include "platform/file_store.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/atomic_file.h"
#include "platform/core/save_writer.h"
#include "platform/crypto.h"
#include "platform/file_read.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/tasks.h"

namespace wz {
namespace {

using crypto::Bytes;

// File layout: magic | salt | nonce | ciphertext | tag. Magic and salt are
// authenticated with the body, so a changed header fails like a changed body.
constexpr char kMagic[4] = {'W', 'Z', 'S', '1'};
constexpr size_t kMagicSize = sizeof(kMagic);
constexpr size_t kSaltSize = 16;
constexpr size_t kIvSize = 12;
constexpr size_t kTagSize = 16;
// 4 + 16 + 12 = 32 bytes stand before the ciphertext, so with the 16-byte tag the shortest
// acceptable file has 48.
constexpr size_t kHeaderSize = kMagicSize + kSaltSize + kIvSize;
// The count is not stored in the file: changing it changes the derived key, and files already
// written would no longer open.
constexpr int kIterations = 20000;
constexpr size_t kKeySize = 32;
// A game has a handful of save files and one password; a few entries suffice.
constexpr size_t kMaxCachedKeys = 16;

// Stretching costs milliseconds while a save should cost well under one, so
// each file keeps its salt across saves and the stretched key is kept here.
// A key being stretched (ahead of time, by PrepareKeys) is waited for, not
// stretched twice.
class KeyCache {
 public:
  Bytes Get(const std::string& password, const Bytes& salt) {
    auto id = std::make_pair(password, salt);
    std::shared_future<Bytes> key;
    std::promise<Bytes> stretching;
    bool mine = false;
    {
      std::lock_guard lock(mutex_);
      if (auto it = keys_.find(id); it != keys_.end()) {
        key = it->second;
      } else {
        if (keys_.size() >= kMaxCachedKeys) keys_.clear();
        key = stretching.get_future().share();
        keys_.emplace(id, key);
        mine = true;
      }
    }
    if (mine) {
      try {
        ++stretched_;
        stretching.set_value(crypto::Pbkdf2Sha256(password, salt, kIterations, kKeySize));
      } catch (...) {
        stretching.set_exception(std::current_exception());
        std::lock_guard lock(mutex_);
        keys_.erase(id);  // the next load tries again
      }
    }
    return key.get();
  }
  size_t stretched() const { return stretched_; }

 private:
  std::atomic<size_t> stretched_{0};
  std::mutex mutex_;
  std::map<std::pair<std::string, Bytes>, std::shared_future<Bytes>> keys_;
};

// The lanes of PrepareKeys, one a key; a new start waits for the last one's first.
class KeyStretchers {
 public:
  ~KeyStretchers() { Join(); }
  void Start(Executor& executor, std::function<void()> work) {
    lanes_.push_back(executor.NewLane("key stretching"));
    lanes_.back()->Run(std::move(work));
  }
  void Join() {
    for (auto& lane : lanes_) {
      lane->WaitIdle();
      lane->Stop();
    }
    lanes_.clear();
  }

 private:
  std::vector<std::unique_ptr<TaskLane>> lanes_;
};

// The salt each path was last loaded or saved with in this process.
class SaltBook {
 public:
  std::optional<Bytes> Find(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = salts_.find(path);
    if (it == salts_.end()) return std::nullopt;
    return it->second;
  }
  void Remember(const std::string& path, const Bytes& salt) {
    std::lock_guard lock(mutex_);
    salts_[path] = salt;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Bytes> salts_;
};

KeyCache& Keys() {
  static KeyCache cache;
  return cache;
}

SaltBook& Salts() {
  static SaltBook book;
  return book;
}

KeyStretchers& Stretchers() {
  Keys();  // made first, so it outlives the threads that fill it
  static KeyStretchers stretchers;
  return stretchers;
}

std::optional<Bytes> ReadAll(const std::string& path) {
  FileRead file = ReadFileAtMost(path, FileStore::kMaxFileBytes);
  if (file.status == FileRead::Status::TooLarge)
    log::Warning("Save file {} {}, more than any save; it is not read", path, file.why);
  if (!file.ok()) return std::nullopt;
  return Bytes(file.bytes.begin(), file.bytes.end());
}

std::optional<std::map<std::string, std::string>> ParseTable(const Bytes& plain) {
  auto j = json::Parse(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  std::map<std::string, std::string> table;
  for (auto& [key, value] : j.items()) {
    if (!value.is_string()) return std::nullopt;
    table.emplace(key, value.get<std::string>());
  }
  return table;
}

}  // namespace

FileStore::FileStore(std::string name) : name_(std::move(name)) {}

std::string FileStore::path() const { return PathIn(Engine::Get().dataDir(), name_); }

std::string FileStore::PathIn(const std::string& dir, const std::string& name) {
  return (std::filesystem::path(dir) / (name + ".dat")).string();
}

void FileStore::Add(const std::string& key, const std::string& value) { entries_[key] = value; }

std::string FileStore::GetText(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? std::string() : it->second;
}

bool FileStore::Has(const std::string& key) const { return entries_.count(key) > 0; }

// True means the save was handed over, not that the file was written: the job drops SaveTo's
// result, and a failure shows only in the log.
bool FileStore::Save(const std::string& password) {
  // The engine has said once that the data folder takes no files.
  if (!Engine::Get().canSave()) return false;
  // A copy: this table may change or go before the writer gets to it.
  RunAfterSaves([file = *this, filePath = path(), password]() mutable { file.SaveTo(filePath, password); });
  return true;
}

bool FileStore::Load(const std::string& password) {
  if (Engine::Get().dataDir().empty()) return false;  // no folder: nothing was ever saved
  return LoadFrom(path(), password);
}

void FileStore::RunAfterSaves(std::function<void()> job) {
  if (SaveWriter* writer = SaveWriter::Current())
    writer->Run(std::move(job));
  else
    job();
}

void FileStore::PrepareKeys(const std::string& dir, const std::string& password, Executor& executor) {
  KeyStretchers& stretchers = Stretchers();
  stretchers.Join();
  // Without threads the first load stretches its key itself.
  if (!executor.threads()) return;
  std::error_code ec;
  size_t files = 0;
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".dat" || !it->is_regular_file(ec)) continue;
    // A folder of many files stretches no more keys than the cache keeps.
    if (++files > kMaxCachedKeys / 2) break;
    char head[kMagicSize + kSaltSize];
    std::ifstream in(it->path(), std::ios::binary);
    if (!in.read(head, sizeof head) || !std::equal(kMagic, kMagic + kMagicSize, head)) continue;
    Bytes salt(head + kMagicSize, head + sizeof head);
    stretchers.Start(executor, [password, salt] {
      try {
        Keys().Get(password, salt);
      } catch (const std::exception&) {
        // The load that needs this key says what went wrong.
      }
    });
  }
}

void FileStore::FinishPreparingKeys() { Stretchers().Join(); }

size_t FileStore::KeysStretched() { return Keys().stretched(); }

void FileStore::WaitForSaves() {
  if (SaveWriter* writer = SaveWriter::Current()) writer->Wait();
}

void FileStore::WhenSaved(std::function<void()> action) {
  if (SaveWriter* writer = SaveWriter::Current())
    writer->WhenFinished(std::move(action));
  else
    action();
}

bool FileStore::SaveTo(const std::string& filePath, const std::string& password) {
  std::string bytes;
  Bytes salt;
  try {
    Bytes plain;
    // dump() throws on text that is not UTF-8. It is caught apart from the other errors so that
    // the log can name the cause.
    try {
      const std::string text = nlohmann::json(entries_).dump();
      plain.assign(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
      log::Warning("Save file {} not written: a value is not valid UTF-8 text", filePath);
      return false;
    }
    if (auto known = Salts().Find(filePath)) salt = *known;
    else salt = crypto::RandomBytes(kSaltSize);

    // These 20 bytes serve twice: they open the file, and they are the additional data the tag
    // covers. LoadFrom must rebuild them byte for byte.
    Bytes aad(kMagicSize + kSaltSize);
    std::copy(kMagic, kMagic + kMagicSize, aad.begin());
    std::copy(salt.begin(), salt.end(), aad.begin() + kMagicSize);
    // The key stays the same across saves, so each save needs a fresh nonce; GCM loses its
    // protection when a nonce repeats under one key.
    Bytes iv = crypto::RandomBytes(kIvSize);
    Bytes sealed = crypto::AesGcmEncrypt(Keys().Get(password, salt), iv, plain, aad);

    bytes.reserve(kHeaderSize + sealed.size());
    bytes.append(aad.begin(), aad.end());
    bytes.append(iv.begin(), iv.end());
    bytes.append(sealed.begin(), sealed.end());
  } catch (const std::exception& e) {
    log::Warning("Save file {} not written: {}", filePath, e.what());
    return false;
  }
  if (!WriteFileAtomically(filePath, bytes)) {
    log::Warning("Save file {} could not be written", filePath);
    return false;
  }
  // Noted only after the write succeeded, so the book holds salts of files that were really
  // written or loaded.
  Salts().Remember(filePath, salt);
  return true;
}

bool FileStore::LoadFrom(const std::string& filePath, const std::string& password) {
  WaitForSaves();  // the file as the last save asked for leaves it
  // Cleared before anything can fail: after a failed load the store is empty and does not keep its
  // former values.
  entries_.clear();
  try {
    auto data = ReadAll(filePath);
    // This check keeps the slices below inside the buffer.
    if (!data || data->size() < kHeaderSize + kTagSize) return false;
    if (!std::equal(kMagic, kMagic + kMagicSize, data->begin())) return false;

    auto at = [&](size_t offset) { return data->begin() + static_cast<std::ptrdiff_t>(offset); };
    Bytes aad(at(0), at(kMagicSize + kSaltSize));
    Bytes salt(at(kMagicSize), at(kMagicSize + kSaltSize));
    Bytes iv(at(kMagicSize + kSaltSize), at(kHeaderSize));
    Bytes sealed(at(kHeaderSize), data->end());

    auto plain = crypto::AesGcmDecrypt(Keys().Get(password, salt), iv, sealed, aad);
    // A wrong password and an altered file both end here and cannot be told apart.
    if (!plain) return false;
    auto table = ParseTable(*plain);
    if (!table) return false;
    entries_ = std::move(*table);
    Salts().Remember(filePath, salt);
    return true;
  } catch (const std::exception&) {
    entries_.clear();
    return false;
  }
}

}  // namespace wz
