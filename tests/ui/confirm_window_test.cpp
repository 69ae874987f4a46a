// The confirmation dialog on the game scene: its buttons, once per
// SetListeners, its one- and two-button forms, and the controller's
// questions on it. Buttons are tapped through the input queue.
#include "ui/confirm_window.h"

#include <gtest/gtest.h>

#include <string>

#include "core/lite_localization.h"
#include "persistence/game_field_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/input.h"
#include "support/game_fixture.h"
#include "ui/settings_window.h"

using namespace wz;

namespace {

// Drives the confirmation dialog of a running game scene through taps and key presses, then reads
// back whether it is open, what it says and which callback ran. The fixture starts the app and
// keeps the controller's dialog in `dialog`. Tests that ask their own question call Init for the
// texts, SetListeners for the callbacks and Show, and let time pass before they tap. The last two
// leave the question to the game and check what it asked and what the answer did.
class ConfirmWindowTest : public test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    StartApp();
    dialog = controller()->confirmWindow;
    ASSERT_NE(dialog, nullptr);
  }
  void Tap(Button* b) {
    TapOn(b);
    // Time for the tap to take effect before the test looks at the dialog or taps again.
    Advance(0.3f);
  }
  ConfirmWindow* dialog = nullptr;
};

struct ArmCase {
  const char* name;
  int button;         // 1 or 2, the one tapped
  bool hasOperation;  // SetListeners gave it one
};

TEST_F(ConfirmWindowTest, EachButtonWorksOncePerSetListenersAndOneWithoutAnOperationJustCloses) {
  const ArmCase cases[] = {
      {"first with an operation", 1, true},
      {"first without one", 1, false},
      {"second with an operation", 2, true},
      {"second without one", 2, false},
  };
  for (const ArmCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Indexed by button number, so slot 0 stays unused and 3 - button is the other button's slot.
    int ran[3] = {0, 0, 0};
    dialog->Init("Sure?", "Yes", std::string("No"));
    // Only the tapped button can be left without an operation; the other one gets a counter in
    // every case. For {1, false}, op(1) is null and op(2) counts.
    auto op = [&](int b) -> std::function<void()> {
      if (b != c.button || c.hasOperation) return [&ran, b] { ++ran[b]; };
      return nullptr;
    };
    dialog->SetListeners(op(1), op(2));
    dialog->Show();
    Advance(0.3f);
    Button* tapped = c.button == 1 ? dialog->button1 : dialog->button2;
    Button* other = c.button == 1 ? dialog->button2 : dialog->button1;
    Tap(tapped);
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(ran[c.button], c.hasOperation ? 1 : 0);

    // Shown again without new listeners: the button tapped last does nothing.
    dialog->Show();
    Advance(0.3f);
    Tap(tapped);
    // Staying open shows that the first tap used up the button altogether: a button merely without
    // an operation would have closed the dialog.
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_EQ(ran[c.button], c.hasOperation ? 1 : 0);
    // The other one is still armed.
    Tap(other);
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(ran[3 - c.button], 1);
  }
}

TEST_F(ConfirmWindowTest, OneLabelShowsOneButtonAndTwoShowBothAgain) {
  dialog->Init("Notice", "OK", std::nullopt);
  dialog->Show();
  Advance(0.3f);
  // The missing second label is what hides button2; no listener is involved.
  EXPECT_FALSE(dialog->button2->object()->activeSelf());
  EXPECT_EQ(dialog->message->text, "Notice");
  // The one button sits in the middle of the panel.
  EXPECT_NEAR(CentreOf(dialog->button1->object()).x, CentreOf(dialog->object()).x, 1.f);
  dialog->Init("Question", "Yes", std::string("No"));
  // Checked without another Show: Init alone brings the second button back.
  EXPECT_TRUE(dialog->button2->object()->activeSelf());
  EXPECT_EQ(dialog->button2->object()->GetComponentInChildren<Label>()->text, "No");
  EXPECT_LT(CentreOf(dialog->button1->object()).x, CentreOf(dialog->button2->object()).x);
}

TEST_F(ConfirmWindowTest, BackClosesTheDialogWithoutRunningAnOperation) {
  int ran = 0;
  dialog->Init("Sure?", "Yes", std::string("No"));
  // Both operations share one counter, so 0 at the end rules out either of them.
  dialog->SetListeners([&] { ++ran; }, [&] { ++ran; });
  dialog->Show();
  Advance(0.3f);
  PressKey(Key::Escape);
  Advance(0.3f);
  EXPECT_FALSE(dialog->isOpen());
  EXPECT_EQ(ran, 0);
}

TEST_F(ConfirmWindowTest, AnOperationThatAsksANewQuestionKeepsTheButtonsItSet) {
  int second = 0;
  dialog->Init("First?", "Yes", std::string("No"));
  // The operation runs inside the tap on the first question and sets up the second one there. The
  // dialog must close and drop its old listeners before it calls the operation; doing so
  // afterwards would shut the new question or disarm its button.
  dialog->SetListeners(
      [&] {
        dialog->Init("Second?", "Yes", std::string("No"));
        dialog->SetListeners([&] { ++second; }, nullptr);
        dialog->Show();
      },
      nullptr);
  dialog->Show();
  Advance(0.3f);
  Tap(dialog->button1);
  ASSERT_TRUE(dialog->isOpen());
  EXPECT_EQ(dialog->message->text, "Second?");
  Tap(dialog->button1);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(dialog->isOpen());
}

TEST_F(ConfirmWindowTest, TheNoConnectionNoticeHasOneButtonThatOnlyCloses) {
  controller()->ShowWndowCheckInternet();
  Advance(0.3f);
  EXPECT_EQ(dialog->message->text, LiteLocalization::CheckInternet());
  EXPECT_EQ(dialog->button1->object()->GetComponentInChildren<Label>()->text, LiteLocalization::OK());
  EXPECT_FALSE(dialog->button2->object()->activeSelf());
  // The handle turns false once its controller is destroyed, so it notices a scene reload even if
  // a new controller has taken the place.
  Handle<GameController> before(controller());
  Tap(dialog->button1);
  EXPECT_FALSE(dialog->isOpen());
  Advance(0.5f);
  EXPECT_TRUE(before) << "the scene stays";
  EXPECT_FALSE(engine().quitRequested());
}

struct RestartCase {
  const char* name;
  bool yes;
};

TEST_F(ConfirmWindowTest, RestartFromTheSettingsAsksAndYesStartsAFreshGame) {
  for (const RestartCase c : {RestartCase{"yes", true}, RestartCase{"no", false}}) {
    SCOPED_TRACE(c.name);
    StartFreshApp();
    GameController* gc = controller();
    // Each round runs in a new app, so the dialog found in SetUp is out of date and must be
    // fetched again.
    dialog = gc->confirmWindow;
    for (float x : {-2.f, 2.f}) {
      ASSERT_TRUE(WaitUntilHolding());
      DropAt(x);
    }
    Advance(2.f);
    // A marker score that a restart has to reset to 0 and a No has to leave at 77.
    manager()->playerStats->data.score = 77;
    manager()->playerStats->SavePlayerStats(false);
    // Without a stored field to lose, the comparison at the end would prove nothing for the No
    // case.
    ASSERT_FALSE(manager()->gameFieldStorage->GetGameField().empty());

    TapOn(gc->btSettings);
    Advance(0.3f);
    TapOn(gc->settingsWindow->buttonRestart);
    Advance(0.3f);
    EXPECT_FALSE(gc->settingsWindow->isOpen());
    ASSERT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->message->text, LiteLocalization::ConfirmRestart());
    Handle<GameController> first(gc);
    // Watched through handles, since a Yes destroys the scene that `gc` and `dialog` point into.
    Handle<ConfirmWindow> asked(dialog);
    TapOn(c.yes ? dialog->button1 : dialog->button2);
    EXPECT_FALSE(asked->isOpen());
    // On No the condition never comes true and the full second passes, which gives an unwanted
    // reload time to show itself.
    AdvanceUntil([&] { return !first && controller(); }, 1.f);
    EXPECT_EQ(!first, c.yes) << "the game scene loads again only on Yes";
    EXPECT_EQ(manager()->playerStats->data.score, c.yes ? 0 : 77);
    std::string field = StoredJson("H_game_field_data").value_or("");
    // Yes must leave exactly the empty field in storage, and No anything but that.
    EXPECT_EQ(field == R"({"Items":[]})", c.yes) << field;
  }
}

}  // namespace
