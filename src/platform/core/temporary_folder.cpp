/*
 * Creates a uniquely named folder in the constructor and deletes it with its contents in the
 * destructor.
 */
#include "platform/temporary_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace wz {

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the final name over the X's, so pattern holds the real path afterwards.
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a temporary folder in " + base.string() + ": " +
                             std::strerror(errno));
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ec;
  // The error_code overload keeps filesystem errors from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace wz
