/*
 * Keeps recorded values in a list sorted by time, so a reading finds its two neighbours by binary
 * search.
 */
#include "ui/test_graph.h"

#include <algorithm>

bool TestGraph::Curve::AddKey(float time, float value) {
  auto at =
      std::lower_bound(keys_.begin(), keys_.end(), time, [](const Key& k, float t) { return k.time < t; });
  if (at != keys_.end() && at->time == time) return false;
  keys_.insert(at, {time, value});
  return true;
}

float TestGraph::Curve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  auto hi =
      std::lower_bound(keys_.begin(), keys_.end(), time, [](const Key& k, float t) { return k.time < t; });
  // The checks above leave the time strictly between two keys, so hi has a predecessor; keys (1,
  // 10) and (3, 20) read at 2 give 15.
  auto lo = hi - 1;
  return wz::Lerp(lo->value, hi->value, (time - lo->time) / (hi->time - lo->time));
}

void TestGraph::OnUpdate() { curve.AddKey(wz::Time::time(), transform().position().x); }
