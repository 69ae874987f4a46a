#include "ui/ui_factory.h"

#include "ui/camera_crop.h"
#include "ui/palette.h"

namespace ui {

wz::Camera* MakeMainCamera() {
  wz::SceneObject* obj = wz::SceneObject::Create("Main Camera");
  auto* cam = obj->AddComponent<wz::Camera>();
  cam->background = palette::Background;
  cam->bars = palette::Letterbox;
  obj->AddComponent<CameraCrop>()->targetAspect = {wz::kReferenceWidth, wz::kReferenceHeight};
  return cam;
}

wz::SceneObject* MakeCanvas(const std::string& name, int sortingOrder, wz::SceneObject* parent) {
  wz::SceneObject* obj = wz::SceneObject::Create(name, parent);
  obj->SetLayer("UI");
  obj->AddComponent<wz::Canvas>()->sortingOrder = sortingOrder;
  return obj;
}

wz::SceneObject* MakeRect(wz::SceneObject* parent, const std::string& name) {
  wz::SceneObject* obj = parent->CreateChild(name);
  obj->AddComponent<wz::Rect>();
  return obj;
}

wz::Rect* RectOf(wz::SceneObject* obj) { return obj->GetComponent<wz::Rect>(); }

wz::ImageView* MakeImage(wz::SceneObject* parent, const std::string& name, wz::Color color,
                         wz::ImageShape shape) {
  auto* img = MakeRect(parent, name)->AddComponent<wz::ImageView>();
  img->color = color;
  img->shape = shape;
  return img;
}

wz::ImageView* MakeSpriteImage(wz::SceneObject* parent, const std::string& name, wz::SpritePtr sprite) {
  auto* img = MakeImage(parent, name, wz::Color::White(), wz::ImageShape::Sprite);
  img->sprite = std::move(sprite);
  img->raycastTarget = false;
  return img;
}

wz::Label* MakeLabel(wz::SceneObject* parent, const std::string& name, const std::string& text,
                     float fontSize, wz::Color color, wz::FontWeight weight) {
  auto* label = MakeRect(parent, name)->AddComponent<wz::Label>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = color;
  label->weight = weight;
  return label;
}

wz::Button* MakeButton(wz::SceneObject* parent, const std::string& name, const std::string& text,
                       wz::Color color, wz::Vec2 size) {
  auto* img = MakeImage(parent, name, color, wz::ImageShape::RoundedRect);
  img->shadow = true;
  img->cornerRadius = std::min(size.x, size.y) * 0.3f;
  RectOf(img->object())->Size(size);
  auto* button = img->object()->AddComponent<wz::Button>();
  if (!text.empty()) {
    auto* label = MakeLabel(img->object(), "Label", text, std::min(56.f, size.y * 0.42f),
                            palette::TextLight);
    RectOf(label->object())->Stretch();
  }
  return button;
}

wz::SceneObject* MakeBlocker(wz::SceneObject* parent, const std::string& name, wz::Color color) {
  auto* img = MakeImage(parent, name, color, wz::ImageShape::Rect);
  RectOf(img->object())->Stretch();
  img->object()->SetActive(false);
  return img->object();
}

}  // namespace ui
