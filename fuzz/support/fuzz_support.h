#pragma once
// What the fuzz targets share: a scratch folder, inputs split into named
// files, the oracle's failure and a quiet log. Each target is one
// LLVMFuzzerTestOneInput in fuzz/<target>.cpp that hands its input to the
// game's own reader, the way the game reads that file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "platform/temporary_folder.h"

namespace fuzz {

namespace fs = std::filesystem;

// The oracle found something the reader must never do: the input is kept
// as a crash (libFuzzer takes the abort for one).
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "\n==fuzz oracle== %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

// The log stays on (its lines are built as in the game) but off the console:
// a line per input would slow the fuzzer down to the terminal's speed.
inline void QuietLog() {
  wz::log::SetConsole(false);
  wz::log::CloseFile();
}

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// False when the file cannot be made there (a part named "a/b" after a file "a").
inline bool TryWriteFile(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

inline void WriteFile(const fs::path& path, std::string_view bytes) {
  if (!TryWriteFile(path, bytes)) Fail("the harness could not write " + path.string());
}

// Empties a folder the harness owns, keeping the folder itself.
inline void Empty(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

// A folder of its own for the whole run, under the system's temporary folder.
inline const std::string& Scratch() {
  static wz::TemporaryFolder folder("wobble-fuzz");
  return folder.path();
}

// An input made of several files. A line "--- NAME" starts the file NAME,
// which runs up to the next such line (the line break before it is the
// file's own separator, not part of it); text before the first such line
// belongs to the file named `first`.
//
//   --- players/Player/saves/default_save_jelly/v1.json
//   {"name": "default_save_jelly", ...}
//   --- leaderboards/WZZOOLEADERBOARD01.json
//   {"id": ..., "entries": [...]}
struct Part {
  std::string name;
  std::string bytes;
};

inline std::vector<Part> SplitParts(std::string_view in, const std::string& first = "") {
  std::vector<Part> parts;
  Part current{first, ""};
  bool any = false;
  size_t pos = 0;
  auto finish = [&] {
    if (any || !current.bytes.empty()) parts.push_back(current);
  };
  while (pos <= in.size()) {
    size_t end = in.find('\n', pos);
    if (end == std::string_view::npos) end = in.size();
    std::string_view line = in.substr(pos, end - pos);
    if (line.substr(0, 4) == "--- ") {
      finish();
      // The line break before a header separates; drop it from the file.
      if (!parts.empty() && !parts.back().bytes.empty() && parts.back().bytes.back() == '\n')
        parts.back().bytes.pop_back();
      current = Part{std::string(line.substr(4)), ""};
      any = true;
    } else {
      current.bytes.append(line);
      if (end < in.size()) current.bytes.push_back('\n');
    }
    pos = end + 1;
  }
  finish();
  return parts;
}

// A part's name as a path inside a folder: relative, without "." or ".."
// steps and not too deep; empty when the harness should not write it (the
// harness puts files where the game's folder would hold them, never
// anywhere else).
inline std::string SafeRelative(const std::string& name) {
  if (name.empty() || name.size() > 200 || name.front() == '/') return "";
  fs::path p(name);
  int depth = 0;
  for (const fs::path& step : p) {
    const std::string s = step.string();
    if (s.empty() || s == "." || s == ".." || s.find('\0') != std::string::npos) return "";
    if (++depth > 8) return "";
  }
  return p.lexically_normal().string();
}

// Everything under `root` that is not a plain file or folder (a link), or
// whose real place is outside `root`; empty when all is well.
inline std::string StrayEntry(const fs::path& root) {
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(root, ec);
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const auto status = it->symlink_status(ec);
    if (fs::is_symlink(status)) return it->path().string() + " is a link";
    if (!fs::is_regular_file(status) && !fs::is_directory(status)) return it->path().string() + " is not a file";
    const fs::path real = fs::weakly_canonical(it->path(), ec);
    auto rel = real.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") return it->path().string() + " lies outside " + root.string();
  }
  return "";
}

}  // namespace fuzz
