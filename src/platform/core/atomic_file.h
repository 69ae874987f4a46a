#pragma once
// Replaces a file so that a crash at any moment leaves either the old file or
// the complete new one: the bytes go to "<path>.tmp", reach the disk, and a
// rename puts them in place.
#include <string>

namespace wz {

// Creates the folder when missing. False on any failure; the temporary file
// is removed then and the old file stays as it was.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace wz
