#pragma once
// Prints every stored record of the file store, one line per file, and says
// which files are missing or cannot be opened. It never changes them.
#include <ostream>
#include <string>

struct SaveInspector {
  // dataDir empty: the game's own data folder; password: the one the game
  // saves with. Returns 0, or 1 when a file exists but cannot be opened.
  static int Run(const std::string& dataDir, const std::string& password, std::ostream& out);
};
