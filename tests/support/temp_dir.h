#pragma once
#include "platform/temporary_folder.h"

namespace test {

// A fresh folder under the system temp dir, removed with the object.
class TempDir : public wz::TemporaryFolder {
 public:
  TempDir() : TemporaryFolder("wobble-test") {}
};

}  // namespace test
