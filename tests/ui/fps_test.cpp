// The frame-rate setter: its value reaches the engine when the object comes
// alive and whenever it is checked again.
#include "ui/fps.h"

#include <gtest/gtest.h>

#include "support/headless_engine.h"

using namespace wz;

TEST(FPS, AppliesItsTargetFrameRateToTheEngine) {
  test::HeadlessEngine host;
  host.engine->SetTargetFrameRate(60);
  SceneObject* o = SceneObject::Create("FPS");
  auto* fps = o->AddComponent<FPS>();
  EXPECT_EQ(fps->targetFrameRate, 60);
  fps->targetFrameRate = 30;
  SceneObject* inactive = SceneObject::Create("Later");
  inactive->SetActive(false);
  auto* later = inactive->AddComponent<FPS>();
  later->targetFrameRate = 45;
  host.engine->Frame(1.f / 60);
  // Applied when it was added, before its value was changed.
  EXPECT_EQ(host.engine->targetFrameRate(), 60);

  fps->OnValidate();
  EXPECT_EQ(host.engine->targetFrameRate(), 30);
  inactive->SetActive(true);
  EXPECT_EQ(host.engine->targetFrameRate(), 45);
}
