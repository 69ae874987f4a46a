#pragma once
// Short-hands for building interface trees in scene builders.
#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/scroll_view.h"
#include "platform/slider.h"
#include "platform/sprites.h"
#include "platform/toggle.h"
#include "platform/ui.h"

namespace ui {

// The scene's "Main Camera": the game's backdrop colour, fitted to the
// portrait picture with bars around it in any other window shape.
wz::Camera* MakeMainCamera();

// A screen canvas drawn above the world.
wz::SceneObject* MakeCanvas(const std::string& name, int sortingOrder, wz::SceneObject* parent = nullptr);
// An object with a Rect under a parent.
wz::SceneObject* MakeRect(wz::SceneObject* parent, const std::string& name);
wz::ImageView* MakeImage(wz::SceneObject* parent, const std::string& name, wz::Color color,
                         wz::ImageShape shape = wz::ImageShape::RoundedRect);
wz::ImageView* MakeSpriteImage(wz::SceneObject* parent, const std::string& name, wz::SpritePtr sprite);
// A label whose text shrinks to fit its box (shrinkToFit).
wz::Label* MakeLabel(wz::SceneObject* parent, const std::string& name, const std::string& text,
                     float fontSize, wz::Color color, wz::FontWeight weight = wz::FontWeight::Bold);
// A rounded button with a label child; returns the button.
wz::Button* MakeButton(wz::SceneObject* parent, const std::string& name, const std::string& text,
                       wz::Color color, wz::Vec2 size);
// A message strip: a white rounded panel of `size` with a round mark of
// `mark` colour showing `sign` at its left and the text beside it (empty at
// first, `fontSize`, wrapped and shrunk to fit). Toasts and notices share it.
struct NoticeStrip {
  wz::SceneObject* panel;
  wz::Label* text;
};
NoticeStrip MakeNoticeStrip(wz::SceneObject* parent, const std::string& name, wz::Vec2 size, wz::Color mark,
                            const std::string& sign, float fontSize);
// A full-screen blocker that dims what lies under it; hidden at first.
wz::SceneObject* MakeBlocker(wz::SceneObject* parent, const std::string& name, wz::Color color);
wz::Rect* RectOf(wz::SceneObject* obj);
// A vertical scroll view of `size`: a clipping viewport that takes drags and
// the wheel, and a content with a VerticalLayout (`spacing` between rows,
// one margin of 24 around them) to fill with rows.
wz::ScrollView* MakeScrollView(wz::SceneObject* parent, const std::string& name, wz::Vec2 size,
                               float spacing = 24);
// A slider of `size` (its height is the touch area): a rounded track, the
// accent fill and a round white handle; range 0 to 1.
wz::Slider* MakeSlider(wz::SceneObject* parent, const std::string& name, wz::Vec2 size);
// A switch of `size`: a pale track, green when on, with a sliding white knob.
wz::Toggle* MakeToggle(wz::SceneObject* parent, const std::string& name, wz::Vec2 size);

}  // namespace ui
