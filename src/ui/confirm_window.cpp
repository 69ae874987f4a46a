/*
 * Builds a modal question panel and refills it for each use. Build lays out the message and both
 * buttons with placeholder texts, Init sets the words and decides between one and two buttons,
 * SetListeners arms them, and Show opens the window. A press closes the window first and then
 * disarms the button, so SetListeners has to come before each new question.
 */
#include "ui/confirm_window.h"

#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

namespace {

constexpr Vec2 kButtonSize{360, 140};
constexpr float kButtonGap = 40;

// The first label among the button's descendants.
Label* LabelOf(Button* button) {
  return button ? button->object()->GetComponentInChildren<Label>(true) : nullptr;
}

}  // namespace

ConfirmWindow* ConfirmWindow::Build(SceneObject* canvas) {
  auto* w = Window::Create<ConfirmWindow>(canvas, "ConfirmWindow", {880, 600});
  SceneObject* panel = w->object();
  w->message = ui::MakeLabel(panel, "Message", "", 52, palette::Text);
  w->message->wrap = true;
  // The text box is 776 wide in a panel of 880, which leaves 52 on each side.
  ui::RectOf(w->message->object())->Anchor({0.5f, 1}).Pivot({0.5f, 1}).Size({776, 320}).Pos({0, -48});
  w->button1 = ui::MakeButton(panel, "Button1", " ", palette::Accent, kButtonSize);
  w->button2 = ui::MakeButton(panel, "Button2", " ", palette::Secondary, kButtonSize);
  for (Button* b : {w->button1, w->button2}) ui::RectOf(b->object())->Anchor({0.5f, 0}).Pivot({0.5f, 0});
  return w;
}

void ConfirmWindow::Init(const std::string& textMessage, const std::string& textButton1,
                         std::optional<std::string> textButton2) {
  if (message) message->SetText(textMessage);
  if (Label* l = LabelOf(button1)) l->SetText(textButton1);
  const bool two = textButton2.has_value();
  // An absent second text hides the button and leaves its old label alone; the optional is read
  // only when it holds a value.
  if (button2) {
    button2->object()->SetActive(two);
    if (Label* l = LabelOf(button2); l && two) l->SetText(*textButton2);
  }
  // One button sits in the middle; two share the foot of the panel.
  const float half = (kButtonSize.x + kButtonGap) / 2;
  // With two buttons half is (360 + 40) / 2 = 200, so their centres stand at -200 and 200 with a
  // gap of 40 between the edges.
  if (button1) ui::RectOf(button1->object())->Pos({two ? -half : 0.f, 48});
  if (button2) ui::RectOf(button2->object())->Pos({half, 48});
}

void ConfirmWindow::SetListeners(std::function<void()> onClick1, std::function<void()> onClick2) {
  Arm(button1, std::move(onClick1));
  Arm(button2, std::move(onClick2));
}

void ConfirmWindow::Arm(Button* button, std::function<void()> onClick) {
  if (!button) return;
  // Whatever an earlier question left on the button goes first, so a press never runs two
  // operations.
  button->RemoveAllListeners();
  button->AddListener([this, button, onClick = std::move(onClick)] {
    Hide();
    // Disarmed before the operation runs, so an operation that asks a new
    // question on this dialog keeps the buttons it set.
    button->RemoveAllListeners();
    if (onClick) onClick();
  });
}

void ConfirmWindow::Show() { Open(); }

void ConfirmWindow::Hide() { Close(); }

