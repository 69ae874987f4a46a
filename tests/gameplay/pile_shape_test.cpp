// Soft bodies keep their shape in a heavy pile: rings stay the right way
// out and near their rest area, no animal ends up inside another, nothing
// leaves the box and nothing explodes.
#include <gtest/gtest.h>

#include <cmath>

#include "catalogue/animal_so.h"
#include "gameplay/bot.h"
#include "gameplay/field.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "platform/engine.h"
#include "platform/random.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

// The last entry of bones9 is left out: it is the centre bone, and the ring is the eight before
// it, in order round the edge. Writing the bound as i + 1 < size also keeps an empty list from
// wrapping below zero.
std::vector<Vec2> Ring(Jelly* j) {
  std::vector<Vec2> ring;
  for (size_t i = 0; i + 1 < j->bones9.size(); ++i) ring.push_back(j->bones9[i]->transform.position().xy());
  return ring;
}

// Shoelace sum, positive when the points run counter-clockwise and negative once the ring has
// flipped over. The square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1.
float SignedArea(const std::vector<Vec2>& p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vec2 &u = p[i], &v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a * 0.5f;
}

// Even-odd rule: counts the edges a ray from q towards +x crosses, and an odd count means inside.
bool Inside(const std::vector<Vec2>& poly, Vec2 q) {
  bool in = false;
  for (size_t i = 0, k = poly.size() - 1; i < poly.size(); k = i++) {
    const Vec2 &a = poly[i], &b = poly[k];
    // The two y comparisons differ only when the edge spans q's height, so b.y - a.y is never zero
    // in the division and a shared corner is not counted twice.
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

class PileTest : public test::GameFixture {
 protected:
  // Checks every free animal; returns the number checked.
  size_t CheckPile(const char* when) {
    GameController* gc = controller();
    std::vector<Jelly*> animals;
    // The held animal and those already merging are skipped, as their shape is not the pile's
    // doing.
    for (Jelly* j : gc->animalStartPos->GetComponentsInChildren<Jelly>(false))
      if (j->canCollided && !j->collided) animals.push_back(j);
    for (Jelly* j : animals) {
      AnimalSO* a = manager()->GetAnimalByID(j->animalID);
      // For a ringRadius of 1 this is about 2.83, so the limits below let the area range from
      // about 1.27 to 4.53.
      float rest = 2.f * std::sqrt(2.f) * a->ringRadius * a->ringRadius;  // regular octagon
      std::vector<Vec2> ring = Ring(j);
      float area = SignedArea(ring);
      EXPECT_GT(area, 0.f) << when << ": animal " << j->animalID << " turned inside out";
      EXPECT_GT(area / rest, 0.45f) << when << ": animal " << j->animalID << " squashed flat";
      EXPECT_LT(area / rest, 1.6f) << when << ": animal " << j->animalID << " blown up";
      for (auto& b : j->bones9) {
        Vec3 p = b->transform.position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << when;
        EXPECT_GT(p.x, gc->field->left - 0.05f) << when;
        EXPECT_LT(p.x, gc->field->right + 0.05f) << when;
        EXPECT_GT(p.y, gc->field->bottom - 0.05f) << when;
        EXPECT_LT(b->GetComponent<Body>()->velocity().Length(), 25.f) << when << ": explosion";
      }
      // Only centres are tested, so pressed edges may overlap. Each pair is tried both ways round,
      // since a small animal can sit inside a big one but not the reverse.
      for (Jelly* other : animals) {
        if (other == j) continue;
        EXPECT_FALSE(Inside(ring, other->GetCenterPos().xy()))
            << when << ": animal " << other->animalID << " is inside animal " << j->animalID;
      }
    }
    return animals.size();
  }
};

TEST_F(PileTest, ThirtyMixedAnimalsKeepTheirShapeForAMinute) {
  StartApp();
  GameController* gc = controller();
  // A fixed seed gives the same animals at the same places on each run.
  random::Seed(77);
  for (int i = 0; i < 30; ++i) {
    int id = random::Range(0, 9);
    AnimalSO* a = manager()->GetAnimalByID(id);
    Jelly* j = Clone(*a->prefabGame, gc->animalStartPos);
    float r = a->ringRadius * 1.4f;
    j->transform().SetPosition({random::RangeF(gc->field->left + r, gc->field->right - r), 4.5f, 0});
    j->SetSimulated(true);
    j->SetSpawning(false);
    Advance(0.6f);
  }
  size_t most = 0;
  // The drops took 30 × 0.6 = 18 s, so 42 steps of one second complete the minute.
  for (int s = 0; s < 42; ++s) {
    Advance(1.f);
    most = std::max(most, CheckPile(("t=" + std::to_string(18 + s) + "s").c_str()));
    if (HasFailure()) break;
  }
  EXPECT_GE(most, 15u);  // a real pile, even after merges
}

TEST_F(PileTest, ALongBotGameLeavesNoAnimalInsideAnother) {
  StartApp();
  Bot::Attach();
  // Twelve stretches of 15 s make 180 s of play, cut short at the first failed check.
  for (int s = 0; s < 12 && !HasFailure(); ++s) {
    Advance(15.f);
    CheckPile(("bot t=" + std::to_string(15 * (s + 1)) + "s").c_str());
  }
}

}  // namespace
