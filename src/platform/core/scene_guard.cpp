// The scene tree's guard: which walks are under way, what a call made from
// inside one may do, and the removals that wait for the walks to finish.
#include <algorithm>

#include "platform/core/engine_impl.h"
#include "platform/log.h"

namespace wz {
namespace {

bool IsSelfOrAncestorOf(const SceneObject* a, const SceneObject* b) {
  for (; b; b = b->parent())
    if (a == b) return true;
  return false;
}

const char* Doing(BusyGuard::Busy kind) {
  switch (kind) {
    case BusyGuard::Busy::Activating:
      return "is being activated";
    case BusyGuard::Busy::Deactivating:
      return "is being deactivated";
    case BusyGuard::Busy::Destroying:
      return "is being destroyed";
    case BusyGuard::Busy::RemovingComponent:
      return "is having a component removed";
    case BusyGuard::Busy::Walking:
      return "is having its children walked";
  }
  return "is busy";
}

}  // namespace

BusyScope::BusyScope(const SceneObject& o, BusyGuard::Busy kind) : guard_(EngineImplIfAny()) {
  if (guard_) guard_->busy.push_back({&o, kind});
}

BusyScope::~BusyScope() {
  if (!guard_) return;
  guard_->busy.pop_back();
  // While an exception unwinds no callback may run; the end of the frame
  // picks the removals up instead.
  if (guard_->busy.empty() && !guard_->deferred.empty() && std::uncaught_exceptions() == 0)
    guard_->RunDeferred();
}

const BusyGuard::BusyWalk* BusyGuard::Caught(const SceneObject& o, Reach reach,
                                                   std::initializer_list<Busy> kinds) const {
  for (auto it = busy.rbegin(); it != busy.rend(); ++it) {
    if (std::find(kinds.begin(), kinds.end(), it->kind) == kinds.end()) continue;
    bool below = reach != Reach::AtOrAbove && IsSelfOrAncestorOf(it->obj, &o);
    bool above = reach != Reach::AtOrBelow && IsSelfOrAncestorOf(&o, it->obj);
    if (below || above) return &*it;
  }
  return nullptr;
}

const BusyGuard::BusyWalk* BusyGuard::Caught(const SceneObject& o, Reach reach) const {
  return Caught(
      o, reach,
      {Busy::Activating, Busy::Deactivating, Busy::Destroying, Busy::RemovingComponent, Busy::Walking});
}

void BusyGuard::Refuse(const std::string& call, const BusyWalk& by) {
  log::Error("{} refused: \"{}\" {}", call, by.obj->name, Doing(by.kind));
}

void BusyGuard::Refuse(const std::string& call, const std::string& why) {
  log::Error("{} refused: {}", call, why);
}

void BusyGuard::RunDeferred() {
  // A removal run here may itself start walks and defer more; one loop takes
  // them all, in the order they were asked for.
  if (runningDeferred) return;
  runningDeferred = true;
  while (!deferred.empty() && busy.empty()) {
    std::vector<Deferred> batch = std::move(deferred);
    deferred.clear();
    for (Deferred& d : batch) {
      if (Component* c = d.component.get()) {
        c->object()->RemoveComponent(c);
      } else if (SceneObject* o = d.obj.get()) {
        DestroyNow(o);
      }
    }
  }
  runningDeferred = false;
}

}  // namespace wz
