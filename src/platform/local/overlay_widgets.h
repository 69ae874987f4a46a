#pragma once
// The few interface pieces the stand-ins' screens are made of, in the game's
// colours, so an advert or the services' panels look like part of the game.
#include <functional>
#include <string>

#include "platform/math.h"
#include "platform/ui.h"

namespace wz::local::widgets {

inline constexpr Color kDim = Color::Hex(0x2B1B10, 0.78f);
inline constexpr Color kPanel = Color::Hex(0xFFFFFF);
inline constexpr Color kAccent = Color::Hex(0xFF8A3D);
inline constexpr Color kText = Color::Hex(0x5D4037);
inline constexpr Color kTextLight = Color::Hex(0xFFFFFF);
inline constexpr Color kBand = Color::Hex(0xFFE0B8);
inline constexpr Color kTrack = Color::Hex(0xFFE0B8);

SceneObject* MakeRect(SceneObject* parent, const std::string& name, Vec2 size, Vec2 pos = {});
ImageView* MakeBox(SceneObject* parent, const std::string& name, Color color, Vec2 size, Vec2 pos = {},
                   ImageShape shape = ImageShape::RoundedRect);
Label* MakeText(SceneObject* parent, const std::string& name, const std::string& text, float fontSize,
                Color color, Vec2 size, Vec2 pos = {}, FontWeight weight = FontWeight::Regular);
// A rounded button with a white label.
Button* MakeButton(SceneObject* parent, const std::string& name, const std::string& text, Vec2 size, Vec2 pos,
                   std::function<void()> onClick);
// A full-screen dimming backdrop that takes every pointer.
ImageView* MakeBackdrop(SceneObject* parent);

}  // namespace wz::local::widgets
