#pragma once
// A fresh folder of its own under the system's temporary folder (readable by
// the user alone), removed with everything in it when the object goes.
#include <string>

namespace wz {

class TemporaryFolder {
 public:
  // Throws std::runtime_error when no folder can be made.
  explicit TemporaryFolder(const std::string& prefix = "wobble");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace wz
