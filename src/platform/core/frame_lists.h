#pragma once
// The engine's frame lists (platform only): the live components (OnEnable
// called, OnDisable not yet) that update, late-update or draw, in tree order.
// A component switching on or off marks its lists, a move in the tree marks
// them all, and a marked list is collected again (one walk) only when the
// frame next needs it.
#include <vector>

#include "platform/component.h"

namespace wz {

class Drawable;

struct FrameLists {
  std::vector<Handle<Component>> updaters, lateUpdaters;
  std::vector<Drawable*> drawables;  // drawing never destroys, so no handles
  bool updateListsStale = true, drawListStale = true;
  void LiveChangedOf(const Component& c) {
    if (c.frameCalls() & (Component::kUpdates | Component::kLateUpdates)) updateListsStale = true;
    if (c.frameCalls() & Component::kDraws) drawListStale = true;
  }
  void TreeReordered() { updateListsStale = drawListStale = true; }
};

}  // namespace wz
