// The next-animal choice: the window opens with a toast and a fresh advert
// interval, the game goes on under it, its buttons pulse, and the first
// tap replaces the held animal and closes it.
#include "collection/select_new_animal.h"

#include <gtest/gtest.h>

#include "collection/collection_fixture.h"
#include "collection/select_new_animal_element.h"
#include "core/event_names.h"
#include "core/lite_localization.h"
#include "gameplay/game_controller.h"
#include "platform/app.h"
#include "platform/event_bus.h"

using namespace wz;

namespace {

// Drives the next-animal window through the controller and checks what a tap leaves behind. SetUp
// runs the app until an animal is held, so a test that needs an empty hand has to drop that animal
// first. From there a test opens the window with ShowSelectAnimal, finds a button by its
// animalIndex, taps it, moves the clock on and reads the result from the controller. The count of
// ANIMAL_SELECTED listeners shows whether the window still takes part in the choice.
class SelectNewAnimalTest : public test::CollectionFixture {
 protected:
  void SetUp() override {
    CollectionFixture::SetUp();
    StartApp();
    ASSERT_TRUE(WaitUntilHolding());
  }
  SelectNewAnimal* choice() { return controller()->selectNewAnimal; }
  SelectNewAnimalElement* Button(int id) {
    for (SelectNewAnimalElement* e : choice()->elements)
      if (e->animalIndex == id) return e;
    ADD_FAILURE() << "no button for animal " << id;
    return nullptr;
  }
  void Open() {
    controller()->ShowSelectAnimal();
    Advance(0.3f);
  }
  size_t Listeners() { return EventBus::ListenerCount(EventNames::ANIMAL_SELECTED); }
};

TEST_F(SelectNewAnimalTest, OpeningRestartsTheAdvertIntervalSaysSoAndLeavesTheGameRunning) {
  LiteLocalization::SetLang(Lang::EN);
  std::vector<std::string> toasts;
  EventBus::Listen(EventNames::SHOW_TOAST, {this, "toast"},
                   [&] { toasts.push_back(EventBus::ReadText(EventNames::SHOW_TOAST)); });
  // Puts a known value in the interval, so that the check below looks at a write by
  // ShowSelectAnimal and not at what start-up left.
  controller()->timeForAd = 5;
  controller()->ShowSelectAnimal();
  // The listener refers to the local toasts, so it has to go before the test returns; owner and
  // name must match those given to Listen.
  EventBus::StopListening(EventNames::SHOW_TOAST, {this, "toast"});
  EXPECT_EQ(toasts, std::vector<std::string>{"Choose an animal"});
  EXPECT_FLOAT_EQ(controller()->timeForAd, float(manager()->timeBeforeAdDuration));
  EXPECT_TRUE(choice()->isOpen());
  EXPECT_EQ(choice()->labelTitle->text, "Choose an animal");
  EXPECT_EQ(Time::timeScale(), 1);
  const float t = Time::time();
  Advance(1);
  EXPECT_NEAR(Time::time() - t, 1, 1e-3f);
}

TEST_F(SelectNewAnimalTest, TheFirstTapReplacesTheHeldAnimalAndClosesTheChoice) {
  const size_t alone = Listeners();  // the controller's own
  struct Case {
    int id;
  } cases[] = {{2}, {3}, {0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // A Handle turns false once its object is destroyed, which a raw pointer could not show. It is
    // taken anew in each round, because each round replaces the animal.
    Handle<Jelly> before(controller()->lastAnimal.get());
    const int step = controller()->step;
    Open();
    EXPECT_EQ(Listeners(), alone + 1);
    Tap(Button(c.id));
    EXPECT_FALSE(choice()->isOpen());
    EXPECT_EQ(Listeners(), alone);  // no longer listening
    Advance(1.f / 60);
    EXPECT_FALSE(before);
    ASSERT_TRUE(controller()->lastAnimal);
    EXPECT_EQ(controller()->lastAnimal->animalID, c.id);
    EXPECT_EQ(controller()->step, step + 1);
    Advance(0.5f);
  }
}

TEST_F(SelectNewAnimalTest, ButtonsPulseWhileShownAndRestWhenHidden) {
  SelectNewAnimalElement* e = Button(1);
  SceneObject* o = e->object();
  controller()->ShowSelectAnimal();
  // Linear, a second down to 0.9 and a second back, over and over, on game time.
  const float start = Time::time();
  // Takes seconds since the start and advances by what is still lacking, so the calls must go
  // forward in time.
  auto scaleAt = [&](float t) {
    Advance(start + t - Time::time());
    return o->transform.localScale.x;
  };
  // The scale moves 0.1 in a second, about 0.0017 in a frame of 1/60 s; a frame and a half is
  // allowed.
  const float slack = 0.1f / 60 * 1.5f;
  EXPECT_NEAR(scaleAt(0.5f), 0.95f, slack);
  EXPECT_NEAR(scaleAt(1.0f), 0.90f, slack);
  EXPECT_NEAR(scaleAt(1.5f), 0.95f, slack);
  EXPECT_NEAR(scaleAt(2.0f), 1.00f, slack);
  EXPECT_NEAR(scaleAt(2.5f), 0.95f, slack);
  Tap(e);  // closes in mid-pulse
  Advance(0.5f);
  EXPECT_FALSE(o->activeInHierarchy());
  EXPECT_EQ(o->transform.localScale, (Vec3{1, 1, 1}));
  // Still 1 half a second later: the pulse has stopped, and was not just passing through 1.
  Advance(0.5f);
  EXPECT_EQ(o->transform.localScale, (Vec3{1, 1, 1}));
  // Shown again, it pulses again from the start.
  controller()->ShowSelectAnimal();
  Advance(0.5f);
  EXPECT_NEAR(o->transform.localScale.x, 0.95f, slack);
}

TEST_F(SelectNewAnimalTest, WithNothingHeldTheChoiceOnlyCloses) {
  DropAt(3);
  ASSERT_FALSE(controller()->lastAnimal);
  // Counted after the drop, so that an animal added by the tap would change the number.
  const size_t animals = controller()->animalStartPos->GetComponentsInChildren<Jelly>(false).size();
  Open();
  Tap(Button(2));
  EXPECT_FALSE(choice()->isOpen());
  EXPECT_FALSE(controller()->lastAnimal);
  EXPECT_EQ(controller()->animalStartPos->GetComponentsInChildren<Jelly>(false).size(), animals);
}

TEST_F(SelectNewAnimalTest, AnAnimalTheGameDoesNotHaveKeepsTheHeldOne) {
  Handle<Jelly> held(controller()->lastAnimal.get());
  Open();
  Button(2)->animalIndex = 99;  // a button made for an animal that is not in the catalogue
  // Button compares the present animalIndex, so the altered button is found under 99.
  Tap(Button(99));
  EXPECT_TRUE(log_->Contains(log::Level::Error, "OnAnimalSelected. AnimalSO not found with id=99"));
  EXPECT_FALSE(choice()->isOpen());
  Advance(1.f / 60);
  EXPECT_TRUE(held);
  EXPECT_EQ(controller()->lastAnimal, held);
}

}  // namespace
