#pragma once
// One animal of the catalogue: what it scores, what it merges into, what it
// costs, its names and the data its soft-body template is built from.
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/sprites.h"

namespace wz {
class SceneObject;
}
class Jelly;  // the soft-body animal
struct AnimalSO;

struct ConditionInfo {
  AnimalSO* animal = nullptr;
  int count = 0;  // count <= 0: no merge-count condition
};

struct AnimalSO {
  int id = 0;
  int points = 10;
  int money = 1;
  int price = 0;
  ConditionInfo condition;
  std::vector<AnimalSO*> mergedAnimals;  // empty = chain end
  Jelly* prefabGame = nullptr;           // body template, set by the template builder
  std::vector<std::string> animalName;   // [0] Russian, [1] English, [2] Turkish
  std::vector<std::string> description;  // same order
  int achievIndex = -1;                  // -1 or 0..15
  // Authoring data the body template is built from:
  std::string key;          // short English key, e.g. "chick"
  std::string art;          // "animals/chick.svg"
  std::string sound;        // voice name, one of AnimalVoices()
  float ringRadius = 0.4f;  // world units: radius of the ring of bones
  wz::SpritePtr sprite;     // the picture; loaded by the template builder
  wz::AudioClipPtr voice;   // its own sound, the template's too; loaded by the template builder
  int GetMoneyForMerge() const { return money; }
  int GetPointsForMerge() const { return points; }
  wz::SpritePtr GetAnimalSprite() const { return sprite; }
};

// The voices the sound generator makes ("sounds/voice_<name>.ogg").
const std::vector<std::string>& AnimalVoices();
bool IsAnimalVoice(const std::string& name);
