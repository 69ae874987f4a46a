#pragma once
// A small strip at the foot of the screen that says once, when the game
// scene first opens, that nothing is being saved (the data folder could not
// be written at start). It lives across scenes, stays a few seconds on real
// time, fades away and removes itself.
#include "platform/engine.h"
#include "platform/ui.h"

class SavingOffNotice : public wz::ComponentBase<SavingOffNotice> {
 public:
  static constexpr float SHOWN_SECONDS = 6.f;
  static constexpr float FADE_SECONDS = 0.4f;

  // Builds the strip (hidden) when the engine cannot save; nothing otherwise.
  static void Build();

  wz::Handle<wz::Label> label;
  wz::Handle<wz::AlphaGroup> group;
  bool shown = false;

  void OnStart() override;
  void OnUpdate() override;
};
