#include "gameplay/add_poins_show_ui.h"

#include "platform/tween.h"

using namespace wz;

void AddPoinsShowUI::Show(Camera* cam, Vec3 pos, int points, int coins) {
  if (!pointsLabel || !cam) return;
  SceneObject* obj = pointsLabel->object();
  Vec2 screen = cam->WorldToScreen(pos);
  Vec2 local{0, 0};
  if (SceneObject* parent = obj->parent())
    if (auto* rect = parent->GetComponent<Rect>()) local = rect->ScreenToLocal(screen);
  obj->transform.localPosition = {local.x, local.y, 0};
  pointsLabel->SetText("+" + std::to_string(points));
  if (coinsLabel) coinsLabel->SetText("+" + std::to_string(coins));

  SequencePtr seq = NewSequence();
  seq->SetTarget(obj);
  seq->Append(DoLocalMoveY(obj, local.y + 300, 0.5f));
  seq->Join(DoScale(obj, 1.3f, 0.5f));
  seq->AppendInterval(0.5f);
  seq->Append(DoScale(obj, 0.3f, 0.3f));
  seq->AppendCallback([h = Handle<SceneObject>(obj)] {
    if (SceneObject* o = h.get()) {
      o->SetActive(false);
      Destroy(o, 2.f);
    }
  });
}
