#pragma once
// The animal catalogue: every animal of the game read from
// assets/animals/catalogue.json, with the references between animals
// resolved and the content checked, so a broken file stops the game at start
// with a message naming the animal and the field instead of a strange merge.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/animal_so.h"

class CatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AnimalCatalogue {
 public:
  // The shipped catalogue is about 9 KB; a file bigger than this is refused.
  static constexpr size_t kMaxFileBytes = size_t(1) << 20;

  // Throws CatalogueError naming the file, the animal and the field.
  static AnimalCatalogue Load(const std::string& jsonPath);
  static AnimalCatalogue FromJsonText(const std::string& text, const std::string& sourceName);

  const std::vector<AnimalSO*>& list() const { return list_; }  // in file order
  AnimalSO* Find(int id) const;                                 // nullptr when there is no such animal

 private:
  std::vector<std::unique_ptr<AnimalSO>> records_;
  std::vector<AnimalSO*> list_;
};
