#pragma once
// Prints every stored record of the file store and says which files are
// missing or cannot be opened. It never changes a file or makes a folder.
#include <ostream>
#include <string>

struct SaveInspector {
  enum class Format {
    Text,  // a line per record: "name: {json}"
    Json,  // one JSON document: {"dataFolder": ..., "files": {name: {"state": ..., "entries": ...}}}
  };
  // dataDir empty: the game's own data folder; password: the one the game
  // saves with. Returns 0, or 1 when a file exists but cannot be opened.
  static int Run(const std::string& dataDir, const std::string& password, std::ostream& out,
                 Format format = Format::Text);
};
