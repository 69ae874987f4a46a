// The movement recorder: one key a frame of game time against the object's x.
#include "ui/test_graph.h"

#include <gtest/gtest.h>

#include "support/headless_engine.h"

using namespace wz;

// Runs the recorder frame by frame under a shifted parent, then tests its curve alone. Each
// running frame adds one key of game time and world x, while a paused frame adds none; the curve
// keeps its keys in time order and interpolates between them.
TEST(TestGraph, RecordsTheObjectsXAgainstGameTimeAndNothingWhilePaused) {
  test::HeadlessEngine host;
  SceneObject* parent = SceneObject::Create("Parent");
  parent->transform.localPosition = {10, 0, 0};
  SceneObject* o = parent->CreateChild("Tracked");
  auto* graph = o->AddComponent<TestGraph>();
  const float start = Time::time();
  for (int i = 1; i <= 4; ++i) {
    o->transform.localPosition = {float(i), 0, 0};
    host.engine->Frame(1.f / 60);
  }
  // Paused, game time stands still: the keys stay as they were.
  Time::SetTimeScale(0);
  o->transform.localPosition = {100, 0, 0};
  host.engine->Advance(0.5f);
  // A reference to the live list, so the key added after the pause shows up in it below.
  const auto& keys = graph->curve.keys();
  ASSERT_EQ(keys.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(keys[i].time, start + float(i + 1) / 60, 1e-5f);
    EXPECT_FLOAT_EQ(keys[i].value, 10 + float(i + 1));  // the world x
  }
  Time::SetTimeScale(1);
  host.engine->Frame(1.f / 60);
  ASSERT_EQ(keys.size(), 5u);
  // The pause leaves no gap: the fifth key is one frame after the fourth, however long the stop
  // lasted.
  EXPECT_NEAR(keys[4].time, start + 5.f / 60, 1e-5f);
  EXPECT_FLOAT_EQ(keys[4].value, 110);
}

TEST(TestGraph, TheCurveReadsBetweenAndBeyondItsKeys) {
  TestGraph::Curve curve;
  // An empty curve reads as 0.
  EXPECT_EQ(curve.Evaluate(1), 0);
  EXPECT_TRUE(curve.AddKey(2, 20));
  EXPECT_TRUE(curve.AddKey(1, 10));
  // A second key at a taken time is refused, and the old value 20 stays.
  EXPECT_FALSE(curve.AddKey(2, 99));
  ASSERT_EQ(curve.keys().size(), 2u);
  EXPECT_EQ(curve.keys()[0].time, 1);
  // A quarter of the way from 10 to 20 is 12.5; outside the keys the nearest end value holds.
  EXPECT_FLOAT_EQ(curve.Evaluate(1.25f), 12.5f);
  EXPECT_FLOAT_EQ(curve.Evaluate(0), 10);
  EXPECT_FLOAT_EQ(curve.Evaluate(3), 20);
  EXPECT_FLOAT_EQ(curve.Evaluate(2), 20);
}
