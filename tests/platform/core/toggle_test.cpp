// The on/off switch through the engine's input queue.
#include "platform/toggle.h"

#include <gtest/gtest.h>

#include "platform/ui_scene.h"

namespace wz {
namespace {

using namespace testing_support;

TEST(ToggleTest, ATapFlipsItTheKnobSlidesOnRealTimeAndHandlersHear) {
  HeadlessEngine host;
  SceneObject* o = MakeRect(MakeCanvas(), [](Rect& r) { r.Size({160, 90}); });
  o->AddComponent<ImageView>();
  SceneObject* on = MakeRect(o, [](Rect& r) { r.Stretch(); });
  on->AddComponent<ImageView>()->raycastTarget = false;
  SceneObject* knob = MakeRect(o, [](Rect& r) { r.Size({70, 70}); });
  auto* toggle = o->AddComponent<Toggle>();
  toggle->onGraphic = on;
  toggle->knob = knob->GetComponent<Rect>();
  toggle->knobOffX = -35;
  toggle->knobOnX = 35;
  // Handlers append here, so the list shows both how many times they were called and with which
  // values.
  std::vector<bool> heard;
  toggle->onValueChanged.AddListener([&](bool v) { heard.push_back(v); });
  host.engine->Advance(1.f / 60);
  EXPECT_FALSE(on->activeSelf());
  EXPECT_FLOAT_EQ(knob->GetComponent<Rect>()->anchoredPosition.x, -35);

  Time::SetTimeScale(0);  // a window that pauses the game
  Finger f(*host.engine);
  f.Down({0, 0});
  f.Up({0, 0});
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(on->activeSelf());
  // The tap has switched the state already, but the knob has not reached 35. The 0.3 second
  // advance below finishes the slide although the time scale is 0, so the slide must run on
  // unscaled time.
  EXPECT_LT(knob->GetComponent<Rect>()->anchoredPosition.x, 35);  // on its way
  host.engine->Advance(0.3f);
  EXPECT_FLOAT_EQ(knob->GetComponent<Rect>()->anchoredPosition.x, 35);

  f.Down({0, 0});
  f.MoveBy({0, 0}, {300, 0}, 3);  // slid off: no tap
  f.Up({300, 0});
  EXPECT_TRUE(toggle->isOn());
  toggle->SetIsOnWithoutNotify(false);
  EXPECT_FALSE(on->activeSelf());
  toggle->interactable = false;
  f.Down({0, 0});
  f.Up({0, 0});
  EXPECT_FALSE(toggle->isOn());
  toggle->interactable = true;
  toggle->SetIsOn(true);
  // The first true came from the tap and the second from SetIsOn. SetIsOnWithoutNotify(false) and
  // the tap on the non-interactable toggle added nothing between them.
  EXPECT_EQ(heard, (std::vector<bool>{true, true}));
  toggle->onValueChanged.RemoveAllListeners();
  f.Down({0, 0});
  f.Up({0, 0});
  EXPECT_FALSE(toggle->isOn());
  // The last tap still flips the toggle, but with its listeners removed the list stays at two.
  EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
}  // namespace wz
