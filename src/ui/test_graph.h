#pragma once
// A development tool: records its object's x against game time, one key a
// frame, to look at how something moved.
#include <vector>

#include "platform/engine.h"

class TestGraph : public wz::ComponentBase<TestGraph> {
 public:
  struct Key {
    float time, value;
  };
  // Keys in time order, read linearly between them.
  class Curve {
   public:
    // False when a key at that time is there already (the game is paused).
    bool AddKey(float time, float value);
    const std::vector<Key>& keys() const { return keys_; }
    // The first or last value outside the keys; 0 with none.
    float Evaluate(float time) const;

   private:
    std::vector<Key> keys_;
  };

  Curve curve;
  void OnUpdate() override;
};
