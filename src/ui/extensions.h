#pragma once
#include "platform/engine.h"

struct Extensions {
  // Destroys every child of a container at the end of the frame.
  static void DeleteAllChilds(wz::SceneObject* container) {
    if (!container) return;
    for (size_t i = 0; i < container->childCount(); ++i) wz::Destroy(container->child(i));
  }
};
