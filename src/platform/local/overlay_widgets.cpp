#include "platform/local/overlay_widgets.h"

#include <algorithm>

namespace wz::local::widgets {

SceneObject* MakeRect(SceneObject* parent, const std::string& name, Vec2 size, Vec2 pos) {
  SceneObject* obj = parent->CreateChild(name);
  obj->AddComponent<Rect>()->Size(size).Pos(pos);
  return obj;
}

ImageView* MakeBox(SceneObject* parent, const std::string& name, Color color, Vec2 size, Vec2 pos,
                   ImageShape shape) {
  auto* img = MakeRect(parent, name, size, pos)->AddComponent<ImageView>();
  img->color = color;
  img->shape = shape;
  return img;
}

Label* MakeText(SceneObject* parent, const std::string& name, const std::string& text, float fontSize,
                Color color, Vec2 size, Vec2 pos, FontWeight weight) {
  auto* label = MakeRect(parent, name, size, pos)->AddComponent<Label>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = color;
  label->weight = weight;
  label->wrap = true;
  // Every language's text fits its box, drawn smaller only when it must.
  label->shrinkToFit = true;
  return label;
}

Button* MakeButton(SceneObject* parent, const std::string& name, const std::string& text, Vec2 size, Vec2 pos,
                   std::function<void()> onClick) {
  ImageView* img = MakeBox(parent, name, kAccent, size, pos);
  img->shadow = true;
  // Both radius and text follow the size: a 300 by 100 button gets a radius of 30 and a font of
  // 42, and from a height of about 134 the font stays at 56.
  img->cornerRadius = std::min(size.x, size.y) * 0.3f;
  auto* button = img->object()->AddComponent<Button>();
  button->AddListener(std::move(onClick));
  auto* label = MakeText(img->object(), "Label", text, std::min(56.f, size.y * 0.42f), kTextLight, size, {},
                         FontWeight::Bold);
  // MakeText turned wrapping on; a button keeps one line and relies on shrinkToFit.
  label->wrap = false;
  label->object()->GetComponent<Rect>()->Stretch();
  return button;
}

ImageView* MakeBackdrop(SceneObject* parent) {
  // The zero size is only a start, as Stretch sets the real extent.
  ImageView* img = MakeBox(parent, "Backdrop", kDim, {0, 0}, {}, ImageShape::Rect);
  img->object()->GetComponent<Rect>()->Stretch();
  return img;
}

}  // namespace wz::local::widgets
