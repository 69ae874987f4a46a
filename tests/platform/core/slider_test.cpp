// The slider through the engine's input queue: taps on the track, drags of
// the handle, its range and its replaceable value-changed handlers.
#include "platform/slider.h"

#include <gtest/gtest.h>

#include "platform/ui_scene.h"

namespace wz {
namespace {

using namespace testing_support;

class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The track spans canvas x -400..400.
    SceneObject* o = MakeRect(MakeCanvas(), [](Rect& r) { r.Size({800, 120}); });
    o->AddComponent<ImageView>();
    SceneObject* fill = MakeRect(o, [](Rect& r) { r.Anchor({0, 0.5f}).Pivot({0, 0.5f}).Size({0, 30}); });
    SceneObject* handle = MakeRect(o, [](Rect& r) { r.Size({80, 80}); });
    handle->AddComponent<ImageView>();
    slider = o->AddComponent<Slider>();
    slider->fillRect = fill->GetComponent<Rect>();
    slider->handleRect = handle->GetComponent<Rect>();
    slider->onValueChanged.AddListener([this](float v) { heard.push_back(v); });
    host.engine->Advance(1.f / 60);
  }
  float HandleX() const { return slider->handleRect->CanvasRect().Center().x; }
  HeadlessEngine host;
  Slider* slider = nullptr;
  std::vector<float> heard;
};

TEST_F(SliderTest, ATapOnTheTrackJumpsThereInTheRange) {
  slider->SetRange(10, 20);
  EXPECT_EQ(slider->value(), 10);
  EXPECT_EQ(heard, (std::vector<float>{10}));  // the new range moved the value
  heard.clear();
  Finger f(*host.engine);
  struct Case {
    float x, value;
  } cases[] = {{-200, 12.5f}, {200, 17.5f}, {396, 19.95f}, {-390, 10.125f}, {-500, 10.125f}};
  for (auto c : cases) {
    f.Down({c.x, 20});
    f.Up({c.x, 20});
    EXPECT_FLOAT_EQ(slider->value(), c.value) << c.x;
    EXPECT_NEAR(HandleX(), -400 + 800 * slider->normalizedValue(), 1e-3f);
    EXPECT_NEAR(slider->fillRect->CanvasRect().w, 800 * slider->normalizedValue(), 1e-3f);
  }
  EXPECT_EQ(heard, (std::vector<float>{12.5f, 17.5f, 19.95f, 10.125f}));  // beside the track: nothing
}

TEST_F(SliderTest, TheHandleDragsFromWhereTheFingerTookIt) {
  slider->SetValue(0.5f);  // the handle sits at x 0, 80 wide
  heard.clear();
  Finger f(*host.engine);
  f.Down({30, 0});  // on the handle, right of its centre: nothing jumps
  EXPECT_FLOAT_EQ(slider->value(), 0.5f);
  f.MoveBy({30, 0}, {230, 60}, 4);  // past the drag threshold, drifting up: only x counts
  EXPECT_FLOAT_EQ(slider->value(), 0.75f);
  f.MoveBy({230, 60}, {-600, 60}, 2);
  EXPECT_FLOAT_EQ(slider->value(), 0);
  f.Up({-600, 60});
  EXPECT_EQ(heard.size(), 6u);
  EXPECT_FLOAT_EQ(heard.back(), 0);
}

TEST_F(SliderTest, HandlersCanAllBeReplacedAndValuesSetQuietly) {
  int old = 0, fresh = 0;
  slider->onValueChanged.AddListener([&](float) { ++old; }, "music");
  slider->SetValue(0.3f);
  EXPECT_EQ(old, 1);
  slider->onValueChanged.RemoveAllListeners();
  slider->onValueChanged.AddListener([&](float) { ++fresh; });
  EXPECT_EQ(slider->onValueChanged.listenerCount(), 1u);
  slider->SetValue(0.6f);
  slider->SetValue(0.6f);  // no change, no call
  slider->SetValueWithoutNotify(0.9f);
  slider->SetValue(7);  // clamped to 1
  EXPECT_EQ(old, 1);
  EXPECT_EQ(fresh, 2);
  EXPECT_FLOAT_EQ(slider->value(), 1);
  EXPECT_EQ(heard.size(), 1u);  // the first handler went with the others
}

TEST_F(SliderTest, ASliderThatMayNotAnswerIgnoresTheFinger) {
  slider->interactable = false;
  Finger f(*host.engine);
  f.Down({200, 0});
  f.MoveBy({200, 0}, {300, 0}, 2);
  f.Up({300, 0});
  EXPECT_EQ(slider->value(), 0);
  slider->interactable = true;
  slider->object()->AddComponent<AlphaGroup>()->interactable = false;
  f.Down({200, 0});
  f.Up({200, 0});
  EXPECT_EQ(slider->value(), 0);
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace wz
