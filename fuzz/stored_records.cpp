// The stored records of the data folder, loaded as the game manager loads
// them at start: the save journal finished first, then the statistics, the
// field, the collection and the cloud-sync record, each through the file
// store and its storage's reader; then the save inspector (`wobble saves`)
// reads the same folder. The input is the files' decrypted texts (see
// fuzz::SplitParts; a part "H_player_stats_data" is the table the file
// store decrypts, sealed here with the game's password); a part named
// "<file>.dat" is the file's raw bytes instead. The oracle: a readable
// journal's texts are what the storages load; every record a storage holds
// reads back the same from the text it writes; the inspector's JSON is JSON.
#include <map>
#include <sstream>

#include "core/game_manager.h"
#include "persistence/cloud_sync_storage.h"
#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/json_helper_my.h"
#include "persistence/player_stats_storage.h"
#include "persistence/progress_writer.h"
#include "persistence/save_inspector.h"
#include "platform/crypto.h"
#include "platform/file_store.h"
#include "platform/json.h"
#include "support/fuzz_support.h"
#include "support/headless_engine.h"

namespace {

namespace fs = std::filesystem;
using wz::crypto::Bytes;

// The file store's layout: magic | salt | nonce | AES-256-GCM of the table |
// tag, the magic and salt authenticated with it, the key stretched from the
// password. Checked against the file store itself once at start.
class Sealer {
 public:
  explicit Sealer(const std::string& password)
      : salt_(16, 0x5a), key_(wz::crypto::Pbkdf2Sha256(password, salt_, 20000, 32)) {}
  std::string Seal(const std::string& table) const {
    Bytes aad = {'W', 'Z', 'S', '1'};
    aad.insert(aad.end(), salt_.begin(), salt_.end());
    const Bytes iv(12, 0x11);
    const Bytes sealed = wz::crypto::AesGcmEncrypt(key_, iv, Bytes(table.begin(), table.end()), aad);
    std::string out(aad.begin(), aad.end());
    out.append(iv.begin(), iv.end());
    out.append(sealed.begin(), sealed.end());
    return out;
  }

 private:
  Bytes salt_, key_;
};

const Sealer& TheSealer() {
  static const Sealer sealer = [] {
    Sealer s(GameManager::StoragePassword());
    wz::TemporaryFolder dir("wobble-fuzz");
    const std::string path = wz::FileStore::PathIn(dir.path(), "check");
    fuzz::WriteFile(path, s.Seal(R"({"json":"sealed"})"));
    wz::FileStore check("check");
    if (!check.LoadFrom(path, GameManager::StoragePassword()) || check.GetText("json") != "sealed")
      fuzz::Fail("the harness's sealing no longer matches the file store's layout");
    return s;
  }();
  return sealer;
}

// The texts of a table as the file store reads it: an object of texts, else none.
std::optional<std::map<std::string, std::string>> TableOf(const std::string& text) {
  const nlohmann::json j = wz::json::Parse(text);
  if (!j.is_object()) return std::nullopt;
  std::map<std::string, std::string> table;
  for (auto& [key, value] : j.items()) {
    if (!value.is_string()) return std::nullopt;
    table[key] = value.get<std::string>();
  }
  return table;
}

bool Known(const std::string& name) {
  return name == PlayerStatsStorage::FILE_NAME || name == GameFieldStorage::FILE_NAME ||
         name == InventoryStorage::FILE_NAME || name == ProgressWriter::JOURNAL_FILE_NAME ||
         name == CloudSyncStorage::FILE_NAME;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int quiet = (fuzz::QuietLog(), 0);
  (void)quiet;
  const std::string password = GameManager::StoragePassword();
  const Sealer& sealer = TheSealer();
  // One engine and data folder for the run: the file store keeps each
  // path's salt, so only the first save of a file stretches a key.
  static test::HeadlessEngine engine;
  fuzz::QuietLog();
  const fs::path dir = engine.engine->dataDir();
  fuzz::Empty(dir);

  std::optional<std::map<std::string, std::string>> journal;
  for (const fuzz::Part& part : fuzz::SplitParts(fuzz::Text(data, size), PlayerStatsStorage::FILE_NAME)) {
    const bool raw = part.name.size() > 4 && part.name.substr(part.name.size() - 4) == ".dat";
    const std::string name = raw ? part.name.substr(0, part.name.size() - 4) : part.name;
    if (!Known(name)) continue;
    fuzz::WriteFile(wz::FileStore::PathIn(dir.string(), name), raw ? part.bytes : sealer.Seal(part.bytes));
    if (name == ProgressWriter::JOURNAL_FILE_NAME) journal = raw ? std::nullopt : TableOf(part.bytes);
  }

  PlayerStatsStorage stats;
  GameFieldStorage field;
  InventoryStorage collection;
  CloudSyncStorage sync;
  ProgressWriter writer(stats, field, collection);
  writer.Recover(password);
  wz::FileStore::WaitForSaves();
  stats.LoadPlayerStats(password);
  field.InitStorage(password);
  collection.InitStorage(password);
  sync.Load(password);

  // A journal that could be read is finished before the storages load.
  if (journal) {
    if (auto text = journal->find(PlayerStatsStorage::FILE_NAME); text != journal->end()) {
      PlayerStatsStorage expected;
      expected.FillDataFromJson(text->second);
      fuzz::Check(stats.GetJson() == expected.GetJson(), "the journal's statistics were not finished");
    }
    if (auto text = journal->find(GameFieldStorage::FILE_NAME); text != journal->end())
      fuzz::Check(field.GetJson() == JsonHelperMy::ToJson(GameFieldStorage::ParseJsonList(text->second, false)),
                  "the journal's field was not finished");
    if (auto text = journal->find(InventoryStorage::FILE_NAME); text != journal->end())
      fuzz::Check(collection.GetJson() == JsonHelperMy::ToJson(InventoryStorage::ParseJsonList(text->second, false)),
                  "the journal's collection was not finished");
  }
  // What each storage writes next reads back as what it holds.
  PlayerStatsStorage statsBack;
  statsBack.FillDataFromJson(stats.GetJson());
  fuzz::Check(statsBack.GetJson() == stats.GetJson(), "the statistics read back otherwise");
  fuzz::Check(JsonHelperMy::ToJson(GameFieldStorage::ParseJsonList(field.GetJson(), false)) == field.GetJson(),
              "the field reads back otherwise");
  fuzz::Check(
      JsonHelperMy::ToJson(InventoryStorage::ParseJsonList(collection.GetJson(), false)) == collection.GetJson(),
      "the collection reads back otherwise");
  // A save of each, as the game's next change makes it, loads again.
  writer.Write();
  wz::FileStore::WaitForSaves();
  PlayerStatsStorage statsSaved;
  statsSaved.LoadPlayerStats(password);
  fuzz::Check(statsSaved.GetJson() == stats.GetJson(), "the saved statistics load otherwise");

  std::ostringstream text, json;
  SaveInspector::Run(dir.string(), password, text, SaveInspector::Format::Text);
  SaveInspector::Run(dir.string(), password, json, SaveInspector::Format::Json);
  fuzz::Check(!wz::json::Parse(json.str()).is_discarded(), "the save inspector's JSON is no JSON");
  return 0;
}
