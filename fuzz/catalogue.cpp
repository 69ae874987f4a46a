// The animal catalogue (assets/animals/catalogue.json), loaded as the game
// content loads it at start and each animal's soft-body template built from
// it. A catalogue is refused with a CatalogueError or holds what the game
// relies on: the four smallest animals, unique ids that find their records,
// references into the catalogue only, chains that end, and radii and
// achievement indices in range.
#include <set>

#include "gameplay/animal_catalogue.h"
#include "gameplay/jelly_factory.h"
#include "platform/engine.h"
#include "support/fuzz_support.h"
#include "support/headless_engine.h"

namespace {

// Every animal reached by merging from `a`, or a failure on a loop.
void CheckChainEnds(const AnimalSO* a, std::set<const AnimalSO*>& done, std::set<const AnimalSO*>& path) {
  if (done.count(a)) return;
  fuzz::Check(path.insert(a).second, "a catalogue with a merge chain that never ends was taken");
  for (const AnimalSO* m : a->mergedAnimals) CheckChainEnds(m, done, path);
  path.erase(a);
  done.insert(a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static test::HeadlessEngine engine;
  static const int quiet = (fuzz::QuietLog(), 0);
  (void)quiet;
  static const std::string path = fuzz::Scratch() + "/catalogue.json";
  fuzz::WriteFile(path, fuzz::Text(data, size));
  AnimalCatalogue catalogue;
  try {
    catalogue = AnimalCatalogue::Load(path);
  } catch (const CatalogueError&) {
    return 0;
  }
  const std::vector<AnimalSO*>& list = catalogue.list();
  const std::set<const AnimalSO*> all(list.begin(), list.end());
  std::set<int> ids;
  for (const AnimalSO* a : list) {
    fuzz::Check(ids.insert(a->id).second, "a catalogue with a repeated id was taken");
    fuzz::Check(catalogue.Find(a->id) == a, "an animal's id does not find it");
    fuzz::Check(a->ringRadius >= 0.2f && a->ringRadius <= 2.5f, "a ring radius out of range was taken");
    fuzz::Check(a->achievIndex >= -1 && a->achievIndex < 16, "an achievement index out of range was taken");
    fuzz::Check(a->animalName.size() == 3 && a->description.size() == 3, "an animal lacks a language");
    fuzz::Check(!a->condition.animal || all.count(a->condition.animal), "a condition outside the catalogue");
    for (const AnimalSO* m : a->mergedAnimals) fuzz::Check(all.count(m) > 0, "a merge outside the catalogue");
  }
  for (int id : {0, 1, 2, 3}) fuzz::Check(catalogue.Find(id) != nullptr, "a catalogue without the small four");
  std::set<const AnimalSO*> done, onPath;
  for (const AnimalSO* a : list) CheckChainEnds(a, done, onPath);
  // The templates the game clones an animal from.
  for (AnimalSO* a : list) (void)jelly_factory::Build(*a);
  return 0;
}
