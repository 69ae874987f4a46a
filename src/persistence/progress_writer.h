#pragma once
// Writes the player's progress (statistics, field and collection) as one
// change. The three files are separate, so a kill between two of their
// writes would leave a merge paid in one and not yet made in another; the
// changed texts therefore go into one journal file first, then into their
// files, and a journal left by a kill is finished at the next start. A kill
// at any moment leaves either every old text or every new one.
#include <map>
#include <memory>
#include <string>

class GameFieldStorage;
class InventoryStorage;
class PlayerStatsStorage;

class ProgressWriter {
 public:
  static inline const std::string JOURNAL_FILE_NAME = "H_progress_journal";

  ProgressWriter(PlayerStatsStorage& stats, GameFieldStorage& field, InventoryStorage& collection)
      : stats_(stats), field_(field), collection_(collection) {}

  // Keeps the file password and finishes a write that a kill cut short; runs
  // before the storages load.
  void Recover(const std::string& secret);
  // A storage saves: every file whose text changed since it was last written
  // is written, all as one, by the file store's writer thread. While a batch
  // is open the write waits for its end.
  void Write();

  // Saves asked for while it lives are written once, when it ends (the
  // rewards of a merge and the field without the pair, together).
  class Batch {
   public:
    explicit Batch(ProgressWriter& w) : w_(w) { ++w_.open_; }
    ~Batch() {
      if (--w_.open_ == 0 && w_.waiting_) w_.Write();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    ProgressWriter& w_;
  };

 private:
  PlayerStatsStorage& stats_;
  GameFieldStorage& field_;
  InventoryStorage& collection_;
  std::string secret_;
  std::map<std::string, std::string> written_;  // the text last handed to the writer, by file
  int open_ = 0;
  bool waiting_ = false;
  // Touched only by the writer's jobs, one at a time: the texts of a change
  // not yet written throughout (a full disk), which go again with the next.
  struct Unwritten {
    std::map<std::string, std::string> texts;
  };
  std::shared_ptr<Unwritten> unwritten_ = std::make_shared<Unwritten>();
};
