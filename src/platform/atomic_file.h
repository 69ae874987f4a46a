#pragma once
// Replaces a file so that a crash at any moment leaves either the old file or
// the complete new one: the bytes go to a temporary file of their own
// ("<path>.<pid>-XXXXXX.tmp", private to the user), reach the disk, and a
// rename puts them in place.
#include <cstdint>
#include <string>

namespace wz {

// Creates the folder when missing. False on any failure; the temporary file
// is removed then and the old file stays as it was. Each call writes its own
// temporary file, so writers in other threads or processes never share one.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
// How many files WriteFileAtomically has put in place in this process, on any
// thread (the engine tells its host when the data folder changed).
uint64_t FilesReplacedSoFar();

// Removes the temporary files in `dir` that a killed writer left behind
// (their process is gone). Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::string& dir);

// Creates `dir` and the folders above it that are missing, each readable by
// the user alone (0700). Empty on success, else the reason, with `dir`
// itself called "it".
std::string CreatePrivateFolders(const std::string& dir);

}  // namespace wz
