/*
 * Assembles interface pieces from small layers: MakeRect gives an object with a Rect, MakeImage
 * and MakeLabel put a graphic on it, and the larger pieces nest these. Children are created back
 * to front, because later siblings draw over earlier ones. Decorative parts give up raycasts so
 * that presses reach the control beneath them. Most functions return the component a caller goes
 * on to set up, whose object is reached through object().
 */
#include "ui/ui_factory.h"

#include "platform/vertical_layout.h"
#include "ui/camera_crop.h"
#include "ui/palette.h"
#include "ui/transparent_screenshot.h"

namespace ui {

wz::Camera* MakeMainCamera() {
  wz::SceneObject* obj = wz::SceneObject::Create("Main Camera");
  auto* cam = obj->AddComponent<wz::Camera>();
  cam->background = palette::Background;
  cam->bars = palette::Letterbox;
  obj->AddComponent<CameraCrop>()->targetAspect = {wz::kReferenceWidth, wz::kReferenceHeight};
  obj->AddComponent<TransparentScreenshot>();  // the development screenshot key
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
  // A picture laid over a button or a row must not catch the press meant for it.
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
  // Every text of the game's interface fits its box in every language.
  label->shrinkToFit = true;
  return label;
}

wz::Button* MakeButton(wz::SceneObject* parent, const std::string& name, const std::string& text,
                       wz::Color color, wz::Vec2 size) {
  auto* img = MakeImage(parent, name, color, wz::ImageShape::RoundedRect);
  img->shadow = true;
  // The radius follows the shorter side: a 420 by 140 button gets 42.
  img->cornerRadius = std::min(size.x, size.y) * 0.3f;
  RectOf(img->object())->Size(size);
  auto* button = img->object()->AddComponent<wz::Button>();
  // With no text there is no label child, which suits a button that shows only a picture.
  if (!text.empty()) {
    // The font follows the height up to 56: a height of 100 gives 42, while 140 would give 58.8
    // and is held at 56.
    auto* label = MakeLabel(img->object(), "Label", text, std::min(56.f, size.y * 0.42f),
                            palette::TextLight);
    RectOf(label->object())->Stretch();
  }
  return button;
}

NoticeStrip MakeNoticeStrip(wz::SceneObject* parent, const std::string& name, wz::Vec2 size, wz::Color mark,
                            const std::string& sign, float fontSize) {
  auto* panel = MakeImage(parent, name, palette::Panel);
  panel->shadow = true;
  // Half the height is the largest radius that still makes sense, so a strip lower than 80 gets
  // fully round ends and a higher one keeps 40.
  panel->cornerRadius = std::min(40.f, size.y / 2);
  panel->raycastTarget = false;  // a message never stops a tap
  RectOf(panel->object())->Size(size);
  // The mark keeps at least 14 units free above and below: a strip 80 high gets a mark of 52, and
  // one 170 high reaches the limit of 72. A height of 28 or less would leave no mark.
  const float markSize = std::min(72.f, size.y - 28);
  auto* dot = MakeImage(panel->object(), "Mark", mark, wz::ImageShape::Circle);
  dot->raycastTarget = false;
  RectOf(dot->object())->Anchor({0, 0.5f}).Pivot({0, 0.5f}).Size({markSize, markSize}).Pos({24, 0});
  RectOf(MakeLabel(dot->object(), "Sign", sign, markSize * 0.75f, palette::TextLight)->object())->Stretch();
  auto* text = MakeLabel(panel->object(), "Text", "", fontSize, palette::Text, wz::FontWeight::Regular);
  text->wrap = true;
  // The text starts after margin, mark and gap: 24 + 72 + 24 = 120 with a full-size mark.
  const float left = 24 + markSize + 24;
  // The anchors stretch with the panel, so the size is a difference from the panel's. For a strip
  // of 1000 by 170 with left at 120, the text is 1000 - 152 = 848 wide, ending 32 short of the
  // right edge, and 154 high.
  RectOf(text->object())->Anchor({0, 0}, {1, 1}).Pivot({0, 0.5f}).Size({-left - 32, -16}).Pos({left, 0});
  return {panel->object(), text};
}

wz::SceneObject* MakeBlocker(wz::SceneObject* parent, const std::string& name, wz::Color color) {
  auto* img = MakeImage(parent, name, color, wz::ImageShape::Rect);
  RectOf(img->object())->Stretch();
  // Inactive from the start, as an active blocker would cover the screen and take its taps;
  // Window::Open switches it on.
  img->object()->SetActive(false);
  return img->object();
}

wz::ScrollView* MakeScrollView(wz::SceneObject* parent, const std::string& name, wz::Vec2 size,
                               float spacing) {
  // The viewport takes presses between rows, so a drag anywhere scrolls.
  auto* viewport = MakeImage(parent, name, wz::Color{1, 1, 1, 0}, wz::ImageShape::Rect);
  RectOf(viewport->object())->Size(size);
  // Rows outside the viewport are cut off here, since the content may grow longer than the view.
  viewport->object()->AddComponent<wz::ClipMask>();
  auto* scroll = viewport->object()->AddComponent<wz::ScrollView>();
  wz::SceneObject* content = MakeRect(viewport->object(), "Content");
  auto* layout = content->AddComponent<wz::VerticalLayout>();
  layout->spacing = spacing;
  layout->padding = {24, 24, 24, 24};
  scroll->SetContent(RectOf(content));
  return scroll;
}

wz::Slider* MakeSlider(wz::SceneObject* parent, const std::string& name, wz::Vec2 size) {
  const float bar = 28, knob = 76;
  // Fully transparent but still a raycast target: the whole of `size` takes the finger, though the
  // visible bar is only 28 high.
  auto* area = MakeImage(parent, name, wz::Color{1, 1, 1, 0}, wz::ImageShape::Rect);
  RectOf(area->object())->Size(size);
  auto* track = MakeImage(area->object(), "Track", palette::Track);
  track->raycastTarget = false;
  track->cornerRadius = bar / 2;
  RectOf(track->object())->Anchor({0, 0.5f}, {1, 0.5f}).Size({0, bar});
  auto* fill = MakeImage(area->object(), "Fill", palette::Accent);
  fill->raycastTarget = false;
  fill->cornerRadius = bar / 2;
  // Pinned to the left end with zero width, so the fill grows rightwards from there; the track
  // above spans the full width instead.
  RectOf(fill->object())->Anchor({0, 0.5f}, {0, 0.5f}).Pivot({0, 0.5f}).Size({0, bar});
  auto* handle = MakeImage(area->object(), "Handle", palette::Panel, wz::ImageShape::Circle);
  handle->shadow = true;
  RectOf(handle->object())->Size({knob, knob});
  auto* slider = area->object()->AddComponent<wz::Slider>();
  slider->fillRect = RectOf(fill->object());
  slider->handleRect = RectOf(handle->object());
  // Comes after both rects are assigned, and tells no listener, so building a slider does not look
  // like a user's change.
  slider->SetValueWithoutNotify(0);
  return slider;
}

wz::Toggle* MakeToggle(wz::SceneObject* parent, const std::string& name, wz::Vec2 size) {
  // Leaves a rim of 8 around the knob when it rests at either end.
  const float knob = size.y - 16;
  auto* track = MakeImage(parent, name, palette::Track);
  track->cornerRadius = size.y / 2;
  RectOf(track->object())->Size(size);
  auto* on = MakeImage(track->object(), "On", palette::Available);
  on->raycastTarget = false;
  on->cornerRadius = size.y / 2;
  RectOf(on->object())->Stretch();
  auto* dot = MakeImage(track->object(), "Knob", palette::Panel, wz::ImageShape::Circle);
  dot->raycastTarget = false;
  dot->shadow = true;
  RectOf(dot->object())->Size({knob, knob});
  auto* toggle = track->object()->AddComponent<wz::Toggle>();
  toggle->onGraphic = on->object();
  toggle->knob = RectOf(dot->object());
  // The knob's centre stops half a height short of the track's end. For 160 by 80 that is 40: the
  // knob, 64 wide, then ends at 72 of the track's 80, which keeps the rim of 8.
  toggle->knobOnX = (size.x - size.y) / 2;
  toggle->knobOffX = -toggle->knobOnX;
  toggle->SetIsOnWithoutNotify(false);
  return toggle;
}

}  // namespace ui
