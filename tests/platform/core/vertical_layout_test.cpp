// The vertical layout: children top to bottom with spacing and padding,
// each as tall and wide as its own rectangle.
#include "platform/vertical_layout.h"

#include <gtest/gtest.h>

#include "platform/ui_scene.h"

namespace wz {
namespace {

using namespace testing_support;

TEST(VerticalLayoutTest, StacksChildrenByTheirOwnSizesAndFitsItsHeight) {
  HeadlessEngine host;
  // A 600 wide column hung from y = 800 on the canvas.
  SceneObject* column = MakeRect(MakeCanvas(), [](Rect& r) {
    r.Pivot({0.5f, 1}).Pos({0, 800}).Size({600, 10});
  });
  auto* layout = column->AddComponent<VerticalLayout>();
  layout->spacing = 20;
  layout->padding = {30, 10, 40, 50};
  const Vec2 sizes[] = {{200, 100}, {400, 60}, {100, 250}};
  std::vector<Rect*> rows;
  for (Vec2 s : sizes)
    rows.push_back(MakeRect(column, [&](Rect& r) { r.Size(s).Pivot({0.2f, 0.7f}); })->GetComponent<Rect>());
  SceneObject* hidden = MakeRect(column, [](Rect& r) { r.Size({100, 500}); });
  hidden->SetActive(false);
  Rect* gone = MakeRect(column, [](Rect& r) { r.Size({100, 500}); })->GetComponent<Rect>();
  Destroy(gone->object());  // waits for the end of the frame: takes no room already
  struct Case {
    LayoutAlign align;
    float lefts[3];
  } cases[] = {{LayoutAlign::Left, {-270, -270, -270}},
               {LayoutAlign::Center, {-90, -190, -40}},
               {LayoutAlign::Right, {90, -110, 190}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.align));
    layout->align = c.align;
    layout->Rebuild();
    EXPECT_FLOAT_EQ(layout->PreferredHeight(), 40 + 100 + 20 + 60 + 20 + 250 + 50);
    EXPECT_FLOAT_EQ(column->GetComponent<Rect>()->CanvasRect().h, 540);
    const float tops[] = {760, 640, 560};
    for (size_t i = 0; i < rows.size(); ++i) {
      RectF r = rows[i]->CanvasRect();
      EXPECT_FLOAT_EQ(r.y + r.h, tops[i]) << i;
      EXPECT_FLOAT_EQ(r.h, sizes[i].y) << i;
      EXPECT_FLOAT_EQ(r.w, sizes[i].x) << i;
      EXPECT_FLOAT_EQ(r.x, c.lefts[i]) << i;
    }
  }
  // Laid out again after every frame's updates: a row that grows pushes the next one down.
  rows[0]->sizeDelta.y = 300;
  host.engine->Advance(1.f / 60);
  RectF second = rows[1]->CanvasRect();
  EXPECT_FLOAT_EQ(second.y + second.h, 440);
  layout->fitHeight = false;
  rows[0]->sizeDelta.y = 100;
  host.engine->Advance(1.f / 60);
  EXPECT_FLOAT_EQ(column->GetComponent<Rect>()->CanvasRect().h, 740);  // left as it was
}

TEST(VerticalLayoutTest, AReversedLayoutPutsTheFirstChildAtTheBottom) {
  HeadlessEngine host;
  SceneObject* column = MakeRect(MakeCanvas(), [](Rect& r) {
    r.Pivot({0.5f, 1}).Pos({0, 800}).Size({600, 10});
  });
  auto* layout = column->AddComponent<VerticalLayout>();
  layout->spacing = 20;
  layout->padding = {0, 0, 40, 50};
  layout->reverse = true;
  Rect* first = MakeRect(column, [](Rect& r) { r.Size({200, 100}); })->GetComponent<Rect>();
  Rect* last = MakeRect(column, [](Rect& r) { r.Size({200, 60}); })->GetComponent<Rect>();
  layout->Rebuild();
  RectF top = last->CanvasRect(), bottom = first->CanvasRect();
  EXPECT_FLOAT_EQ(top.y + top.h, 760);
  EXPECT_FLOAT_EQ(bottom.y + bottom.h, 760 - 60 - 20);
  EXPECT_FLOAT_EQ(column->GetComponent<Rect>()->CanvasRect().h, 40 + 60 + 20 + 100 + 50);
}

}  // namespace
}  // namespace wz
