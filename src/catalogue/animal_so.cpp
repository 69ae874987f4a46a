/*
 * Holds the fixed list of voice names in a static built on the first call, and tests a name
 * against it by exact, case-sensitive search.
 */
#include "catalogue/animal_so.h"

#include <algorithm>

const std::vector<std::string>& AnimalVoices() {
  // Keep in step with the voices tools/soundgen synthesises.
  static const std::vector<std::string> voices{"chirp", "squeak", "croak", "boing", "meow",
                                               "woof",  "oink",   "honk",  "growl", "trumpet"};
  return voices;
}

bool IsAnimalVoice(const std::string& name) {
  const auto& v = AnimalVoices();
  return std::find(v.begin(), v.end(), name) != v.end();
}
