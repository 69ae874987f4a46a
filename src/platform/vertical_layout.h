#pragma once
// Lays the children of a Rect out top to bottom (the content of a scroll view,
// the rows of a window). Children keep the sizes of their own rectangles.
#include "platform/ui.h"

namespace wz {

enum class LayoutAlign { Left, Center, Right };

class VerticalLayout : public ComponentBase<VerticalLayout> {
 public:
  struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
  };
  float spacing = 0;  // canvas units between two children
  Padding padding;
  LayoutAlign align = LayoutAlign::Center;  // across the width
  // The layout's own height follows its children (content that scrolls).
  bool fitHeight = true;
  // The last child on top and the first at the bottom (a list that grows upwards).
  bool reverse = false;

  // Lays the children out now. It also runs after every frame's updates, so
  // a child added or resized this frame is in place before anything is drawn;
  // call it to read positions or heights straight after building.
  void Rebuild();
  // Height that holds every child with the spacing and padding.
  float PreferredHeight() const;
  void OnLateUpdate() override { Rebuild(); }
};

}  // namespace wz
