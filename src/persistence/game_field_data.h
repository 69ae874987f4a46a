#pragma once
// One animal lying in the field: its id, where its centre is and how it is turned.
#include <cstdint>

struct GameFieldData {
  int32_t animalID = 0;
  float x = 0;
  float y = 0;
  float rotation = 0;  // degrees, the body's rotation minus 90

  template <class V>
  void VisitFields(V& v) {
    v("animalID", animalID);
    v("x", x);
    v("y", y);
    v("rotation", rotation);
  }
};
