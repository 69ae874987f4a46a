// The new-animal card: it opens on the first merge into an animal only when
// the player's stored setting asks for it, shows the name and description
// in the current language over rays that turn on real time, and stops the
// game until it is closed.
#include "collection/new_animal_window.h"

#include <gtest/gtest.h>

#include "collection/collection_fixture.h"
#include "core/lite_localization.h"
#include "gameplay/game_controller.h"
#include "platform/app.h"

using namespace wz;

namespace {

constexpr int kChick = 0, kMouse = 1;

class NewAnimalWindowTest : public test::CollectionFixture {
 protected:
  NewAnimalWindow* card() { return controller()->newAnimalWindow; }
  // Merges two chicks and runs until the mouse they make has grown.
  void MakeAMouse() {
    MergeTwo(kChick);
    contact = Time::unscaledTime();
    AdvanceUntil([&] { return card()->isOpen() || Time::unscaledTime() > contact + 1.f; }, 2.f);
  }
  float contact = 0;
};

TEST_F(NewAnimalWindowTest, APlayerWithoutTheStoredSettingNeverSeesTheCard) {
  StartApp();  // a new player
  EXPECT_EQ(manager()->playerStats->data.showAnimalInfoWindow, 0);
  MakeAMouse();
  EXPECT_FALSE(card()->isOpen());
  EXPECT_EQ(Time::timeScale(), 1);
  // Nothing marks the mouse as introduced: with the setting on, it would still come.
  EXPECT_FALSE(Stored(kMouse)->wasShowInfo);
}

TEST_F(NewAnimalWindowTest, TheFirstMergeIntoAnAnimalOpensItsCardAndStopsTheGame) {
  StartWith({}, 0, 1);
  MakeAMouse();
  ASSERT_TRUE(card()->isOpen());
  // When the mouse has grown: 0.31 s and 0.3 s of growth after the contact.
  EXPECT_NEAR(Time::unscaledTime() - contact, 0.61f, 1.5f / 60);
  EXPECT_EQ(Time::timeScale(), 0);
  const AnimalSO* mouse = manager()->GetAnimalByID(kMouse);
  EXPECT_EQ(card()->labelTitle->text, mouse->animalName[0]);
  EXPECT_EQ(card()->descriptionText->text, mouse->description[0]);
  EXPECT_EQ(card()->imageAnimal->sprite, mouse->GetAnimalSprite());
  EXPECT_EQ(card()->buttonClose->object()->GetComponentInChildren<Label>(true)->text, "Закрыть");

  Advance(0.3f);
  Tap(card()->buttonClose);
  EXPECT_FALSE(card()->isOpen());
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_TRUE(Stored(kMouse)->wasShowInfo);
  // The second mouse comes without a card.
  MakeAMouse();
  EXPECT_FALSE(card()->isOpen());
}

TEST_F(NewAnimalWindowTest, TheCardSpeaksTheCurrentLanguage) {
  struct Case {
    const char* name;
    Lang lang;
    size_t texts;  // names and descriptions the mouse's record holds
    bool opens;
  } cases[] = {
      {"Russian", Lang::RU, 3, true},
      {"English", Lang::EN, 3, true},
      {"Turkish", Lang::TR, 3, true},
      {"Turkish without its texts", Lang::TR, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith({}, 0, 1);
    log_->Clear();
    // The catalogue is loaded anew with every start: the change stays in this one.
    AnimalSO* mouse = manager()->GetAnimalByID(kMouse);
    mouse->animalName.resize(c.texts);
    mouse->description.resize(c.texts);
    LiteLocalization::SetLang(c.lang);
    MergeTwo(kChick);
    Advance(1);
    EXPECT_EQ(card()->isOpen(), c.opens);
    EXPECT_EQ(Time::timeScale(), c.opens ? 0 : 1);
    EXPECT_EQ(log_->Contains(log::Level::Error, "NewAnimalWindow. No texts for animalID=1"), !c.opens);
    // The picture comes first either way.
    EXPECT_EQ(card()->imageAnimal->sprite, mouse->GetAnimalSprite());
    if (!c.opens) continue;
    const size_t i = size_t(c.lang);
    EXPECT_EQ(card()->labelTitle->text, mouse->animalName[i]);
    EXPECT_EQ(card()->descriptionText->text, mouse->description[i]);
    EXPECT_EQ(card()->buttonClose->object()->GetComponentInChildren<Label>(true)->text,
              LiteLocalization::Close());
  }
}

TEST_F(NewAnimalWindowTest, AnAnimalWithoutARecordClosesTheCardAtOnce) {
  StartWith({}, 0, 1);
  Jelly* stranger = Free(kMouse, {3, -7});
  stranger->animalID = 99;
  controller()->ShowNewAnimalWindow(stranger);
  EXPECT_TRUE(log_->Contains(log::Level::Error, "NewAnimalWindow. AnimalSO not found with id=99"));
  EXPECT_FALSE(card()->isOpen());
  EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(NewAnimalWindowTest, TheRaysTurnOnceEveryEightAndAHalfSecondsOnRealTime) {
  StartWith({}, 0, 1);
  SceneObject* rays = card()->imageBKG->object();
  const float start = rays->transform.localRotation;
  const float perFrame = 360.f / NewAnimalWindow::kTurnSeconds / 60;
  controller()->ShowNewAnimalWindow(manager()->GetAnimalByID(kMouse)->prefabGame);
  ASSERT_EQ(Time::timeScale(), 0);
  TweenPtr turning = card()->s;
  ASSERT_TRUE(turning);
  Advance(NewAnimalWindow::kTurnSeconds / 4);  // linear: a quarter turn
  EXPECT_NEAR(rays->transform.localRotation - start, 90, 1.5f * perFrame);
  Advance(NewAnimalWindow::kTurnSeconds);  // and on, turn after turn
  EXPECT_NEAR(rays->transform.localRotation - start, 450, 1.5f * perFrame);

  // A second card keeps the same turning, at the same speed.
  Tap(card()->buttonClose);
  Advance(0.5f);
  controller()->ShowNewAnimalWindow(manager()->GetAnimalByID(kChick)->prefabGame);
  EXPECT_EQ(card()->s, turning);
  const float before = rays->transform.localRotation;
  Advance(NewAnimalWindow::kTurnSeconds / 4);
  EXPECT_NEAR(rays->transform.localRotation - before, 90, 1.5f * perFrame);
}

}  // namespace
