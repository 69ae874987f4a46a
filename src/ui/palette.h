#pragma once
// The game's colours, in one place.
#include "platform/math.h"

namespace palette {
using wz::Color;
inline constexpr Color Background = Color::Hex(0xFFF1DC);     // warm light sky
inline constexpr Color BackgroundLow = Color::Hex(0xFFE0B8);  // lower band of the backdrop
inline constexpr Color BackgroundHill = Color::Hex(0xFFD39A);  // the nearer hills
inline constexpr Color Frame = Color::Hex(0x8D5B3A);          // the field's wooden frame
inline constexpr Color FrameDark = Color::Hex(0x6B4226);
inline constexpr Color FieldInside = Color::Hex(0xFFF8EC);
inline constexpr Color Panel = Color::Hex(0xFFFFFF);
inline constexpr Color Shadow = Color::Hex(0x5D4037, 0.28f);
inline constexpr Color Accent = Color::Hex(0xFF8A3D);         // primary buttons
inline constexpr Color AccentDark = Color::Hex(0xE06A1B);
inline constexpr Color Secondary = Color::Hex(0x8D6E63);      // buttons beside the primary one
inline constexpr Color Text = Color::Hex(0x5D4037);           // body text on light panels
inline constexpr Color TextLight = Color::Hex(0xFFFFFF);
inline constexpr Color Warning = Color::Hex(0xE53935);        // red: warnings and locks
inline constexpr Color WarningOnDark = Color::Hex(0xFF8A80);  // red that reads on dark panels
inline constexpr Color Available = Color::Hex(0x43A047);      // green: what is available
inline constexpr Color PanelDark = Color::Hex(0x6D4C41);      // small panels over white ones (white text)
inline constexpr Color Coin = Color::Hex(0xFFC107);
inline constexpr Color Track = Color::Hex(0xE9DCD0);           // slider tracks, switches that are off
inline constexpr Color Line = Color::Hex(0xE53935, 0.85f);     // the start line
inline constexpr Color Guide = Color::Hex(0x5D4037, 0.35f);    // the drop guide
inline constexpr Color Dim = Color::Hex(0x2B1B10, 0.55f);      // behind windows
inline constexpr Color Letterbox = Color::Hex(0x2B1B10);       // the window around the picture
}  // namespace palette
