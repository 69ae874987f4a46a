#pragma once
// The settings window: music and sound volume, the language (a flag that
// cycles through the three), the leaderboard, the achievements, rating and
// restart. It stops the game while open, and what the sliders changed is
// saved when it closes; a new language is saved at once.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/slider.h"
#include "platform/sprites.h"
#include "platform/toggle.h"
#include "platform/ui.h"
#include "ui/window.h"

class SettingsWindow : public WindowOf<SettingsWindow> {
 public:
  wz::Ref<wz::Button*> buttonRestart;
  wz::Ref<wz::Button*> buttonClose;
  wz::Ref<wz::Button*> buttonRate;  // shown only when the game has a store page
  wz::Ref<wz::Button*> buttonLeaderboard;
  wz::Ref<wz::Button*> buttonAchievs;
  // The flags in language order: Russian, English, Turkish.
  std::vector<wz::SpritePtr> langs;
  wz::Ref<wz::Button*> langChangeButton;  // its picture is the flag shown
  int langIndex = 0;
  wz::Ref<wz::Slider*> sliderMusic;
  wz::Ref<wz::Slider*> sliderSound;
  // A volume changed since the window opened.
  bool dirty = false;
  // Kept hidden: nothing in the game changes the setting it stands for.
  wz::Ref<wz::Toggle*> toggleShowAnimalsInfo;
  // The game's page in the store, which rating opens with the package id as
  // the query value "id"; empty: the game has none and offers no rating.
  std::string storePage;
  std::string packageId;
  // Where the actions lead past the window, given by the scene's builder:
  // the restart question, the games services' screens and the sign-in
  // prompt. The window closes first; an action nobody gave does nothing.
  std::function<void()> onRestart, onLeaderboards, onAchievements, onConfirmAuth;

  // The window on `canvas`, hidden.
  static SettingsWindow* Build(wz::SceneObject* canvas);

  void OnStart() override;
  void Show();
  void Hide() override;
  void InitSliders();
  void OnLangChange();
  void ConfirmRestart();
  void RateGame();
  void ShowLeaderboard();
  void ShowAchievements();
  // The sign-in prompt (no button of the window leads here).
  void ShowConfirmAuth();
  void OpenGame1() { RateGame(); }

 private:
  void Relabel();
  void ShowFlag();

  // Labels written in the current language, rewritten when it changes.
  std::vector<std::pair<wz::Ref<wz::Label*>, std::string (*)()>> texts_;
  wz::Ref<wz::Label*> toggleLabel_;
  wz::Ref<wz::Label*> langName_;
};
