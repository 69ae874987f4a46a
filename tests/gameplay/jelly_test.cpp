// The soft-body animal: its rules as tables, and its states through the real engine.
#include <gtest/gtest.h>

#include "catalogue/animal_so.h"
#include "catalogue/game_content.h"
#include "gameplay/jelly.h"
#include "persistence/game_field_data.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

// All six rows fit two ranges: below ten the order is 30 minus the id, so 9 gives 21; from ten on
// it is 30 minus the id divided by ten without remainder, so 14 gives 29 and 25 gives 28.
TEST(JellyRules, DrawOrderById) {
  const std::pair<int, int> cases[] = {{0, 30}, {9, 21}, {10, 29}, {25, 28}, {100, 20}, {14, 29}};
  for (auto [id, order] : cases) EXPECT_EQ(Jelly::DrawOrderFor(id), order) << id;
}

// The halves here are exact in binary, so they are true ties: 1.0625 times 1000 is 1062.5 and goes
// to the even 1062, while 1187.5 goes up to 1188. The comparison is exact, so a result that is
// merely close to the literal fails.
TEST(JellyRules, SavedCoordinatesRoundHalvesToTheEvenThousandth) {
  const std::pair<float, float> cases[] = {{1.0625f, 1.062f}, {1.1875f, 1.188f}, {-1.0625f, -1.062f},
                                           {2.71828f, 2.718f}, {0.0625f, 0.062f}, {0.1875f, 0.188f},
                                           {-1.2344f, -1.234f}, {0.f, 0.f}};
  for (auto [in, out] : cases) EXPECT_EQ(Jelly::RoundForSave(in), out) << in;
}

class JellyTest : public test::GameFixture {
 protected:
  // A free copy of an animal's template at a point in the field.
  Jelly* Spawn(int id, Vec2 at, bool free) {
    AnimalSO* a = manager()->GetAnimalByID(id);
    Jelly* j = Clone(*a->prefabGame, controller()->animalStartPos);
    j->transform().SetPosition({at.x, at.y, 0});
    // The two states are opposites: a free animal is simulated and no longer spawning, a held one
    // is spawning and not simulated.
    j->SetSimulated(free);
    j->SetSpawning(!free);
    return j;
  }
};

TEST_F(JellyTest, HeldAndFreeStatesOfASoftBody) {
  StartApp();
  Jelly* j = Spawn(2, {0, 0}, false);
  ASSERT_EQ(j->rbList.size(), 10u);  // own body first, then nine bones
  EXPECT_EQ(j->rbList.front(), j->OwnBody());
  int simulated = 0;
  // Each flag adds 0 or 1. Together with the check on the own body below, a sum of 1 proves that
  // all nine bones are switched off while the animal is held.
  for (Body* b : j->rbList) simulated += b->simulated();
  EXPECT_EQ(simulated, 1);
  EXPECT_TRUE(j->OwnBody()->simulated());
  EXPECT_FALSE(j->canCollided);
  EXPECT_EQ(j->object()->layerName(), "Spawn");

  // Release swaps the roles: the bones take over the physics, and the own body and its collider go
  // off. The loop starts at 1 to leave out the own body at index 0.
  j->SetSimulated(true);
  j->SetSpawning(false);
  EXPECT_TRUE(j->canCollided);
  EXPECT_FALSE(j->OwnBody()->simulated());
  EXPECT_FALSE(j->OwnCollider()->enabled());
  for (size_t i = 1; i < j->rbList.size(); ++i) {
    EXPECT_TRUE(j->rbList[i]->simulated());
    EXPECT_EQ(j->rbList[i]->object()->layerName(), "Animals");
  }
}

TEST_F(JellyTest, ASimpleBodyFallsOnItsOwnBody) {
  StartApp();
  auto tmpl = SceneObject::CreateTemplate("Simple");
  auto* body = tmpl->AddComponent<Body>();
  // Gravity starts at zero so that the later check for 1 proves that SetSimulated turned it on.
  body->SetGravityScale(0);
  tmpl->AddComponent<CircleShape>()->SetRadius(0.4f);
  auto* jt = tmpl->AddComponent<Jelly>();
  jt->simplePhysics = true;
  Jelly* j = Clone(*jt, controller()->animalStartPos);
  j->transform().SetPosition({1, 2, 0});
  j->SetSimulated(true);
  EXPECT_TRUE(j->OwnBody()->simulated());
  EXPECT_FLOAT_EQ(j->OwnBody()->gravityScale(), 1.f);
  EXPECT_EQ(j->GetCenterPos(), (Vec3{1, 2, 0}));  // a simple body's centre is its root
}

// The count is eight ring bones with three springs each, 8 x 3 = 24; the centre bone carries none
// of its own. A second build must not add another set.
TEST_F(JellyTest, BuildingTwiceStillGivesTwentyFourSprings) {
  StartApp();
  Jelly* tmpl = manager()->GetAnimalByID(3)->prefabGame;
  auto count = [&] { return tmpl->object()->GetComponentsInChildren<SpringJoint>(true).size(); };
  EXPECT_EQ(count(), 24u);
  tmpl->AddPhysicsToBones();
  EXPECT_EQ(count(), 24u);
  // Each ring bone: previous, next and the centre.
  SceneObject* bone0 = tmpl->bones9[0].get();
  auto springs = bone0->GetComponents<SpringJoint>();
  ASSERT_EQ(springs.size(), 3u);
  // The ring wraps around: the bone before number 0 is number 7. Index 8 is the centre, outside
  // the ring.
  EXPECT_EQ(springs[0]->connectedBody.get(), tmpl->bones9[7]->GetComponent<Body>());
  EXPECT_EQ(springs[1]->connectedBody.get(), tmpl->bones9[1]->GetComponent<Body>());
  EXPECT_EQ(springs[2]->connectedBody.get(), tmpl->bones9[8]->GetComponent<Body>());
  EXPECT_TRUE(tmpl->bones9[8]->GetComponents<SpringJoint>().empty());
}

TEST_F(JellyTest, FirstActivationWiresForwardersDrawOrderAndInternalCollisions) {
  StartApp();
  Jelly* j = Spawn(12, {0, -2}, true);
  for (auto* f : j->object()->GetComponentsInChildren<OnCollisionEnterListener2D>(true))
    EXPECT_EQ(f->listener, static_cast<IOnCollisionEnter2D*>(j));
  EXPECT_EQ(j->MainSprite()->sortingOrder, 29);
  // The catalogue's picture is the very sprite a body made from the template shows.
  EXPECT_EQ(j->MainSprite()->sprite, manager()->GetAnimalByID(12)->GetAnimalSprite());
  for (auto* s : j->object()->GetComponentsInChildren<SpringJoint>(true)) EXPECT_FALSE(s->collideConnected());
  // With internal collisions on, every spring lets its two bones collide.
  Jelly* tmpl = manager()->GetAnimalByID(4)->prefabGame;
  // The flag has to be on the template before the copy is made. It is cleared straight afterwards
  // because later copies of animal 4 come from the same template; the copy already made keeps its
  // colliding springs.
  tmpl->internalCollisions = true;
  Jelly* k = Spawn(4, {0, -5}, true);
  tmpl->internalCollisions = false;
  for (auto* s : k->object()->GetComponentsInChildren<SpringJoint>(true)) EXPECT_TRUE(s->collideConnected());
}

TEST_F(JellyTest, CentreAndSavedRecordComeFromTheCentreBone) {
  StartApp();
  Jelly* j = Spawn(1, {1.0625f, -2.5f}, false);
  EXPECT_EQ(j->GetCenterPos(), j->bones9[8]->transform.position());
  GameFieldData d = j->GetGameFieldData();
  EXPECT_EQ(d.animalID, 1);
  EXPECT_EQ(d.x, 1.062f);
  EXPECT_EQ(d.y, -2.5f);
  EXPECT_FLOAT_EQ(d.rotation, 0.f);  // upright: the centre bone stands at 90 degrees
  j->transform().localRotation = -90;
  EXPECT_FLOAT_EQ(j->GetGameFieldData().rotation, -90.f);
  // The centre bone adds its own 90 degrees, so it now stands at 210 in the world, and 210 - 90
  // gives 120 back. An angle read as -150 would need wrapping to give the same record.
  j->transform().localRotation = 120;
  EXPECT_FLOAT_EQ(j->GetGameFieldData().rotation, 120.f);
}

TEST_F(JellyTest, AFreeAnimalIsSavedWithTheRotationOfItsRing) {
  StartApp();
  Jelly* j = Spawn(6, {0, 0}, false);
  j->transform().localRotation = 40;  // as a restore places it
  j->SetSimulated(true);
  j->SetSpawning(false);
  Time::SetTimeScale(0);  // no physics: the ring stays as it was placed
  Advance(1.f / 60);
  EXPECT_NEAR(j->GetGameFieldData().rotation, 40.f, 0.5f);
  // Turning the ring turns the saved rotation with it.
  Vec2 c = j->bones9[8]->transform.position().xy();
  // Only the eight ring bones move, each turned 30 degrees about the centre; the centre bone's own
  // transform is left alone. The saved angle must therefore follow the ring: 40 + 30 = 70.
  for (int i = 0; i < 8; ++i) {
    Vec2 p = j->bones9[i]->transform.position().xy();
    j->bones9[i]->transform.SetPosition(c + Rotate(p - c, 30));
  }
  Advance(1.f / 60);
  EXPECT_NEAR(j->GetGameFieldData().rotation, 70.f, 0.5f);
  // The time scale is static and would outlast this test. The checks above are EXPECTs, which do
  // not leave the function, so a failed one still reaches this reset.
  Time::SetTimeScale(1);
}

TEST_F(JellyTest, SoundGoesToTheEffectsChannel) {
  StartApp();
  Jelly* j = Spawn(0, {0, 0}, false);
  // Sounds are counted from here, so whatever played during the start does not matter.
  size_t before = engine().audio().history().size();
  j->PlaySound();
  ASSERT_EQ(engine().audio().history().size(), before + 1);
  EXPECT_EQ(engine().audio().history().back().clip, "voice_" + manager()->GetAnimalByID(0)->sound);
  // Without a clip PlaySound must return quietly and add nothing to the history.
  j->audioClip = nullptr;
  j->PlaySound();
  EXPECT_EQ(engine().audio().history().size(), before + 1);
}

}  // namespace
