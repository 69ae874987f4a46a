#pragma once
// The offer to install a shortcut to the game, shown by a host that can
// install one: coins for the player once the host says it is done.
#include "platform/engine.h"
#include "platform/ui.h"

class AddGameShortcutUI : public wz::ComponentBase<AddGameShortcutUI> {
 public:
  wz::Ref<wz::Label*> label;
  wz::Ref<wz::Label*> labelReward;
  wz::Ref<wz::Button*> button;
  int reward = 100;

  // A strip of 880 x 180 canvas units on `parent`, hidden.
  static AddGameShortcutUI* Build(wz::SceneObject* parent);

  void Init();
  // Asks the host to install the shortcut; it answers with Success or Fail.
  void Install();
  // The host's answers.
  void Success();
  void Fail();
};
