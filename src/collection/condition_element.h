#pragma once
// One line of an unlock conditions panel: an icon and what the player has
// over what is needed, white when met and red when not.
#include <string>

#include "platform/engine.h"
#include "platform/sprites.h"
#include "platform/ui.h"

class ConditionElement : public wz::ComponentBase<ConditionElement> {
 public:
  wz::Ref<wz::ImageView*> imageIcon;
  wz::Ref<wz::Label*> labelCount;
  wz::Color colorRed;
  wz::Color colorDefault = wz::Color::White();

  // A line of `size` (canvas units) under `parent`: the icon on the left, the count beside it.
  static ConditionElement* Build(wz::SceneObject* parent, const std::string& name, wz::Vec2 size,
                                 wz::SpritePtr icon);

  void SetEnough(bool enough);
  void SetText(const std::string& text);
  void SetSprite(wz::SpritePtr sprite);
  void Show();
  void Hide();
};
