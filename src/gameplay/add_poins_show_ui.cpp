#include "gameplay/add_poins_show_ui.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/tween.h"

using namespace wz;

namespace {

// Glyphs of the label's bold digits and plus sign are at most about this share of the font size wide.
constexpr float kGlyphWidth = 0.72f;
constexpr float kGap = 16;

// Counts characters of UTF-8 text by skipping continuation bytes, so a two-byte letter counts
// once.
int Glyphs(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

AddPoinsShowUI::Reach AddPoinsShowUI::Extent() const {
  float w = 0, above = 0, below = 0;  // around the label's pivot
  for (const Label* l : {pointsLabel, coinsLabel}) {
    if (!l) continue;
    w = std::max(w, float(Glyphs(l->text)) * l->fontSize * kGlyphWidth);
    if (const Rect* r = l->object()->GetComponent<Rect>()) {
      const float y = l == pointsLabel ? 0.f : r->anchoredPosition.y;
      above = std::max(above, y + r->sizeDelta.y / 2);
      below = std::max(below, r->sizeDelta.y / 2 - y);
    }
  }
  return {(w * GROWN + kGap) / 2, above * GROWN + kGap / 2, below * GROWN + kGap / 2};
}

Vec2 AddPoinsShowUI::StackUnder(Vec2 at) const {
  SceneObject* parent = object()->parent();
  if (!parent) return at;
  const Reach mine = Extent();
  // Every label rises along the same path, and an older one is always
  // further along it: starting a label's height below an older one keeps
  // the two apart for their whole flight.
  for (size_t pass = 0; pass <= parent->childCount(); ++pass) {
    bool moved = false;
    for (size_t i = 0; i < parent->childCount(); ++i) {
      const auto* other = parent->child(i)->GetComponent<AddPoinsShowUI>();
      if (!other || other == this || !other->started_ || !other->object()->activeSelf()) continue;
      const Reach theirs = other->Extent();
      if (std::abs(other->start_.x - at.x) >= mine.halfWidth + theirs.halfWidth) continue;
      if (at.y <= other->start_.y - theirs.below - mine.above ||
          at.y >= other->start_.y + RISE + theirs.above + mine.below)
        continue;
      at.y = other->start_.y - theirs.below - mine.above;
      moved = true;
    }
    if (!moved) break;
  }
  return at;
}

Vec2 AddPoinsShowUI::ClearStart(Vec2 wanted) const {
  if (boundsMin.x > boundsMax.x || boundsMin.y > boundsMax.y) return StackUnder(wanted);
  // The reach is an estimate from the glyph count: a gap more keeps the drawn text inside.
  const Reach r = Extent();
  const float xMin = boundsMin.x + r.halfWidth + kGap, xMax = std::max(xMin, boundsMax.x - r.halfWidth - kGap);
  const float yMin = boundsMin.y + r.below + kGap, yMax = std::max(yMin, boundsMax.y - RISE - r.above - kGap);
  const Vec2 inside{std::clamp(wanted.x, xMin, xMax), std::clamp(wanted.y, yMin, yMax)};
  // Under the others where there is room above the floor, else beside them,
  // the nearest place first.
  const float step = 2 * r.halfWidth;
  for (int k = 0; k <= int((xMax - xMin) / std::max(step, 1.f)) + 1; ++k) {
    for (float side : {1.f, -1.f}) {
      if (k == 0 && side < 0) continue;
      const float x = inside.x + side * step * float(k);
      if (x < xMin - 0.5f || x > xMax + 0.5f) continue;
      const Vec2 at = StackUnder({x, inside.y});
      if (at.y >= yMin) return at;
    }
  }
  return {inside.x, yMin};  // no room anywhere: at the floor, over the others
}

void AddPoinsShowUI::Show(Camera* cam, Vec3 pos, int points, int coins) {
  if (!pointsLabel || !cam) return;
  SceneObject* obj = pointsLabel->object();
  Vec2 screen = cam->WorldToScreen(pos);
  Vec2 local{0, 0};
  if (SceneObject* parent = obj->parent())
    if (auto* rect = parent->GetComponent<Rect>()) local = rect->ScreenToLocal(screen);
  pointsLabel->SetText("+" + std::to_string(points));
  if (coinsLabel) coinsLabel->SetText("+" + std::to_string(coins));
  // This has to follow SetText, because Extent measures the current texts.
  local = ClearStart(local);
  start_ = local;
  started_ = true;
  obj->transform.localPosition = {local.x, local.y, 0};

  SequencePtr seq = NewSequence();
  seq->SetTarget(obj);
  seq->Append(DoLocalMoveY(obj, local.y + RISE, 0.5f));
  seq->Join(DoScale(obj, GROWN, 0.5f));
  seq->AppendInterval(0.5f);
  seq->Append(DoScale(obj, 0.3f, 0.3f));
  // Runs after 0.5 seconds of rising, 0.5 of waiting and 0.3 of shrinking. The handle covers an
  // object destroyed earlier, and switching it off makes ClearStart ignore it until it is
  // destroyed.
  seq->AppendCallback([h = Handle<SceneObject>(obj)] {
    if (SceneObject* o = h.get()) {
      o->SetActive(false);
      Destroy(o, 2.f);
    }
  });
}
