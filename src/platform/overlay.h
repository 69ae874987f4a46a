#pragma once
// Overlays: the platform's own screens over the game (an advert, the games
// services' achievements and leaderboards). An open overlay holds the app,
// as another app's screen in front of the game does on a phone:
//  - the game is in the background: every component hears
//    OnApplicationFocus(false) and OnApplicationPause(true) at the start of the
//    next frame, and OnApplicationPause(false) then OnApplicationFocus(true) at
//    the start of the first frame after the last overlay has closed;
//  - no game time passes: no physics step, no update, tween, delayed call or
//    timed destruction of the game runs, and actions posted from other
//    threads wait (real time goes on, so Time::unscaledTime keeps counting);
//  - the overlays take every pointer event and key: a press held on the game
//    when the hold begins is let go without a click, only the overlays'
//    interface is hit, and Escape (the phone's Back key) goes to the top
//    overlay's onBack.
// The overlays themselves keep running: their components are created,
// started, updated and drawn over everything.
#include <functional>
#include <string>

#include "platform/engine.h"

namespace wz {

class Overlay : public ComponentBase<Overlay> {
 public:
  // Escape while this overlay is the top one; nothing when empty.
  std::function<void()> onBack;

  // A new overlay on top of the others: a root object that survives scene
  // loads, with a full-screen Rect and a Canvas above every canvas of the
  // game. Build its interface under object().
  static Overlay* Open(const std::string& name);
  // Takes the overlay away (at the end of the frame).
  void Close();
  // An overlay is open: the app is held.
  static bool HoldsApp();
  // The overlay at the top, or null.
  static Overlay* Top();
  // `o` belongs to an open overlay.
  static bool IsOnOverlay(const SceneObject& o);
};

}  // namespace wz
