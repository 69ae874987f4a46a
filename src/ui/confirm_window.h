#pragma once
// The game scene's one modal dialog: a message and one or two buttons. The
// controller fills it for each question (Init, SetListeners, Show); each
// button works once per SetListeners and closes the dialog, running its
// operation if it has one. The game keeps running behind it.
#include <functional>
#include <optional>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"
#include "ui/window.h"

class ConfirmWindow : public WindowOf<ConfirmWindow> {
 public:
  wz::Ref<wz::Label*> message;
  wz::Ref<wz::Button*> button1;
  wz::Ref<wz::Button*> button2;  // hidden when a dialog has only one

  // The dialog on `canvas`, hidden.
  static ConfirmWindow* Build(wz::SceneObject* canvas);

  void Init(const std::string& textMessage, const std::string& textButton1,
            std::optional<std::string> textButton2);
  void SetListeners(std::function<void()> onClick1, std::function<void()> onClick2);
  void Show();
  // Closes the dialog without running a button's operation (the Back key).
  void Hide() override;

 private:
  void Arm(wz::Button* button, std::function<void()> onClick);
};
