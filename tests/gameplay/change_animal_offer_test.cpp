// The change-animal offer: its button from the 21st small animal of a game
// once a rewarded video is there, the video it plays, and the next-animal
// choice that is its reward.
#include <gtest/gtest.h>

#include "collection/select_new_animal.h"
#include "collection/select_new_animal_element.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "monetisation/monetisation_fixture.h"
#include "support/temp_dir.h"

namespace {

// Continues saved games at a chosen spawn number and follows the offer from the loaded video
// through the button and the advert to the reward. Each test begins with ContinueGame, because the
// save has to exist before the app starts on it. The Advance(2) that follows lets the video load,
// and only then is ButtonShown expected to turn true. Watching the video opens the choice, and the
// animal tapped there becomes the held one.
class ChangeAnimalOfferTest : public test::MonetisationFixture {
 protected:
  // A saved game continued: its held animal is spawn number `savedStep` + 1.
  void ContinueGame(int savedStep, int heldId, const std::string& standIns = "{}") {
    // A new directory for each call, filled before the app starts, keeps a table case from
    // continuing with the files of the case before.
    data_ = std::make_unique<test::TempDir>();
    WriteSavedGame({{1, 0.f, -7.f, 0}}, savedStep, heldId);
    StartWith(standIns, {}, true);
    ASSERT_TRUE(WaitUntilHolding());
  }
  bool ButtonShown() { return controller()->btChangeAnimalAD->object()->activeSelf(); }
};

TEST_F(ChangeAnimalOfferTest, TheButtonComesWithTheVideoFromTheTwentyFirstSmallAnimalOn) {
  const struct {
    const char* what;
    int savedStep, heldId;
    const char* standIns;
    bool shown;
  } cases[] = {
      {"the 20th animal", 19, 0, "{}", false},
      {"the 21st animal, id 0", 20, 0, "{}", true},
      {"the 21st animal, id 2", 20, 2, "{}", true},
      {"the 21st animal, id 3", 20, 3, "{}", false},
      {"the 30th animal, id 1", 29, 1, "{}", true},
      {"the 21st on a device without adverts", 20, 0,
       R"({"device": {"model": "HUAWEI P20", "os": "Android OS 8.1.0 / API-27"}})", false},
      {"the 21st when no video ever fills", 20, 0, R"({"ads": {"fillRate": 0}})", false},
  };
  for (const auto& c : cases) {
    ContinueGame(c.savedStep, c.heldId, c.standIns);
    // Continuing spawns the held animal and counts it: saved at 19, the game now reads 20.
    EXPECT_EQ(controller()->step, c.savedStep + 1) << c.what;
    EXPECT_FALSE(ButtonShown()) << c.what << ": not before the video has loaded";
    Advance(2);
    EXPECT_EQ(ButtonShown(), c.shown) << c.what;
  }
}

TEST_F(ChangeAnimalOfferTest, AWatchedVideoOpensTheChoiceAndTheChosenAnimalIsHeld) {
  ContinueGame(20, 0, R"({"ads": {"headlessCloseSeconds": 2}})");
  Advance(2);
  ASSERT_TRUE(ButtonShown());
  // A value far from 200, so that the later check passes only if the advert has started the
  // interval again.
  controller()->SetTimeForAd(30);
  TapOn(controller()->btChangeAnimalAD);
  ASSERT_NE(Advert(), nullptr);
  ASSERT_TRUE(UntilTheAdvertHasGone());
  SelectNewAnimal* choice = controller()->selectNewAnimal;
  EXPECT_TRUE(choice->isOpen());
  EXPECT_EQ(Shown(), std::vector<std::string>{"Choose an animal"});
  EXPECT_NEAR(controller()->timeForAd, 200, 0.1f) << "a whole interval after the rewarded advert";
  Advance(0.3f);
  // Read after the choice has opened, so the difference below is the chosen animal's spawn alone.
  const int step = controller()->step;
  TapOn(choice->elements[3]);
  ASSERT_TRUE(controller()->lastAnimal);
  EXPECT_EQ(controller()->lastAnimal->animalID, choice->elements[3]->animalIndex);
  EXPECT_EQ(controller()->step, step + 1);
  EXPECT_TRUE(ButtonShown()) << "it stays for the rest of the game";

  // The video was used: a tap only asks for the next one, which shows nothing when it comes.
  network().ClearCalls();
  TapOn(controller()->btChangeAnimalAD);
  EXPECT_EQ(Calls("Load(128)"), 1);
  Advance(2);
  EXPECT_EQ(Advert(), nullptr);
  EXPECT_FALSE(choice->isOpen());
}

TEST_F(ChangeAnimalOfferTest, AVideoThatFailsToLoadSaysSoAndOpensNothing) {
  ContinueGame(20, 0);
  Advance(2);
  ASSERT_TRUE(ButtonShown());
  TapOn(controller()->btChangeAnimalAD);  // uses the loaded video
  ASSERT_TRUE(UntilTheAdvertHasGone());
  // Choosing closes the choice; left open, it would fail the last check.
  TapOn(controller()->selectNewAnimal->elements[0]);
  // Switched on only now, since the first video had to load for the button to come.
  network().settings().failLoad = true;
  // The first reward left its own message, and the comparison below is with the whole list.
  toasts.clear();
  TapOn(controller()->btChangeAnimalAD);
  Advance(2);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Something went wrong.\nThe reward has not been received."});
  EXPECT_FALSE(controller()->selectNewAnimal->isOpen());
}

TEST_F(ChangeAnimalOfferTest, TheButtonCannotBeTouchedBetweenADropAndTheNextAnimal) {
  ContinueGame(20, 0);
  Advance(2);
  ASSERT_TRUE(ButtonShown());
  PressDropKey();
  EXPECT_FALSE(controller()->btChangeAnimalAD->interactable);
  network().ClearCalls();
  // The loaded video is still unused, so a tap that got through would play it.
  TapOn(controller()->btChangeAnimalAD);
  EXPECT_EQ(Advert(), nullptr);
  EXPECT_TRUE(network().calls().empty()) << "the tap reached nothing";
  ASSERT_TRUE(WaitUntilHolding());
  EXPECT_TRUE(controller()->btChangeAnimalAD->interactable);
}

}  // namespace
