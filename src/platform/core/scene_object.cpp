#include <algorithm>

#include "platform/core/engine_impl.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace wz {

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(std::string n) : name(std::move(n)) { transform.owner_ = this; }

SceneObject::~SceneObject() {
  // Children first, then components, so a component never sees a dangling child.
  children_.clear();
  components_.clear();
}

SceneObject* SceneObject::Create(const std::string& name, SceneObject* parent) {
  if (parent) return parent->CreateChild(name);
  Scene* scene = SceneManager::ActiveScene();
  if (!scene) {
    log::Error("SceneObject::Create(\"{}\") with no active scene", name);
    return nullptr;
  }
  auto obj = std::make_unique<SceneObject>(name);
  obj->scene_ = scene;
  SceneObject* raw = obj.get();
  scene->roots_.push_back(std::move(obj));
  return raw;
}

std::unique_ptr<SceneObject> SceneObject::CreateTemplate(const std::string& name) {
  auto obj = std::make_unique<SceneObject>(name);
  obj->template_ = true;
  return obj;
}

SceneObject* SceneObject::CreateChild(const std::string& childName) {
  auto obj = std::make_unique<SceneObject>(childName);
  obj->parent_ = this;
  obj->layer_ = layer_;
  SceneObject* raw = obj.get();
  children_.push_back(std::move(obj));
  return raw;
}

bool SceneObject::isTemplate() const {
  const SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->template_;
}

Scene* SceneObject::scene() const {
  const SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->scene_;
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_) {
    if (!o->active_) return false;
    if (!o->parent_) return o->scene_ != nullptr && !o->template_;
  }
  return false;
}

void SceneObject::SetActive(bool active) {
  if (active_ == active) return;
  bool wasLive = activeInHierarchy();
  active_ = active;
  bool isLive = activeInHierarchy();
  if (wasLive != isLive && EngineImpl().dormantDepth == 0) PropagateActive(isLive);
}

void SceneObject::PropagateActive(bool becameActive) {
  if (becameActive) {
    EngineImpl().Activate(*this);
    return;
  }
  // Deactivation: OnDisable on every enabled component below, depth-first.
  for (auto& c : components_) {
    if (c->life_.enabledCalled) {
      c->life_.enabledCalled = false;
      c->OnDisable();
    }
  }
  for (auto& ch : children_)
    if (ch->active_) ch->PropagateActive(false);
}

void SceneObject::SetLayer(const std::string& layerName) { layer_ = layers::Index(layerName); }
const std::string& SceneObject::layerName() const { return layers::Name(layer_); }

SceneObject* SceneObject::FindChild(const std::string& childName) const {
  for (auto& c : children_)
    if (c->name == childName) return c.get();
  return nullptr;
}

int SceneObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return int(i);
  return -1;
}

void SceneObject::SetAsLastSibling() {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
  if (it == list.end()) return;
  auto self = std::move(*it);
  list.erase(it);
  list.push_back(std::move(self));
}

void SceneObject::SetParent(SceneObject* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  Vec3 wp = transform.position();
  float wr = transform.rotation();
  Vec3 ws = transform.lossyScale();
  auto& from = parent_ ? parent_->children_ : scene()->roots_;
  auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
  if (it == from.end()) return;
  Scene* oldScene = scene();
  auto self = std::move(*it);
  from.erase(it);
  if (newParent) {
    parent_ = newParent;
    scene_ = nullptr;
    newParent->children_.push_back(std::move(self));
  } else {
    parent_ = nullptr;
    scene_ = oldScene;
    oldScene->roots_.push_back(std::move(self));
  }
  if (worldPositionStays) {
    transform.SetPosition(wp);
    transform.SetRotation(wr);
    Vec3 ps = parent_ ? parent_->transform.lossyScale() : Vec3{1, 1, 1};
    transform.localScale = {ps.x ? ws.x / ps.x : ws.x, ps.y ? ws.y / ps.y : ws.y,
                            ps.z ? ws.z / ps.z : ws.z};
  }
}

void SceneObject::AttachComponent(std::unique_ptr<Component> c) {
  c->life_.object = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  if (activeInHierarchy() && EngineImpl().dormantDepth == 0) {
    raw->life_.created = true;
    raw->OnCreate();
    if (raw->enabled_ && !destroyPending_) {
      raw->life_.enabledCalled = true;
      raw->OnEnable();
      EngineImpl().startQueue.push_back(Handle<Component>(raw));
    }
  }
}

void SceneObject::RemoveComponent(Component* c) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [&](auto& p) { return p.get() == c; });
  if (it == components_.end()) return;
  if (c->life_.enabledCalled) {
    c->life_.enabledCalled = false;
    c->OnDisable();
  }
  if (c->life_.created) c->OnDestroy();
  c->Kill();
  components_.erase(std::find_if(components_.begin(), components_.end(),
                                 [&](auto& p) { return p.get() == c; }));
}

void SceneObject::Walk(bool includeInactive,
                       const std::function<bool(const SceneObject&)>& visit) const {
  WalkImpl(includeInactive, visit);
}

bool SceneObject::WalkImpl(bool includeInactive,
                           const std::function<bool(const SceneObject&)>& visit) const {
  if (!includeInactive && !active_) return true;
  if (!visit(*this)) return false;
  for (auto& c : children_)
    if (!c->WalkImpl(includeInactive, visit)) return false;
  return true;
}

void SceneObject::CallDestroy() {
  for (auto& ch : children_) ch->CallDestroy();
  bool live = activeInHierarchy();
  for (auto& c : components_) {
    if (c->life_.enabledCalled && live) {
      c->life_.enabledCalled = false;
      c->OnDisable();
    }
  }
  for (auto& c : components_) {
    if (c->life_.created) c->OnDestroy();
    c->Kill();
  }
  Kill();
}

// ---------------------------------------------------------------- Clone

SceneObject* Clone(const SceneObject& original, SceneObject* parent) {
  Engine::Impl& e = EngineImpl();
  CloneMap map;
  ++e.dormantDepth;
  SceneObject* copy = parent ? parent->CreateChild(original.name)
                             : SceneObject::Create(original.name, nullptr);
  if (!copy) {
    --e.dormantDepth;
    return nullptr;
  }
  // Fill the freshly made object from the original, then its subtree.
  std::function<void(const SceneObject&, SceneObject&)> fill = [&](const SceneObject& s,
                                                                   SceneObject& d) {
    d.name = s.name;
    d.transform.localPosition = s.transform.localPosition;
    d.transform.localRotation = s.transform.localRotation;
    d.transform.localScale = s.transform.localScale;
    d.SetLayer(s.layer());
    d.SetActive(s.activeSelf());
    map.Add(&s, &d);
    for (auto& c : s.components()) {
      auto cc = c->CloneComponent();
      map.Add(c.get(), cc.get());
      d.AttachComponent(std::move(cc));
    }
    for (size_t i = 0; i < s.childCount(); ++i) fill(*s.child(i), *d.CreateChild(s.child(i)->name));
  };
  fill(original, *copy);
  std::function<void(SceneObject&)> remap = [&](SceneObject& o) {
    for (auto& c : o.components()) c->RemapReferences(map);
    for (size_t i = 0; i < o.childCount(); ++i) remap(*o.child(i));
  };
  remap(*copy);
  --e.dormantDepth;
  if (e.dormantDepth == 0 && copy->activeInHierarchy()) e.Activate(*copy);
  return copy;
}

// ---------------------------------------------------------------- Destroy

void Destroy(SceneObject* obj) {
  if (!obj || obj->destroyPending_) return;
  obj->destroyPending_ = true;
  EngineImpl().destroyQueue.push_back(Handle<SceneObject>(obj));
}

void Destroy(SceneObject* obj, float seconds) {
  if (!obj) return;
  if (seconds <= 0) return Destroy(obj);
  auto& e = EngineImpl();
  e.timedDestroy.push_back({e.time + seconds, Handle<SceneObject>(obj)});
}

void DestroyNow(SceneObject* obj) {
  if (!obj) return;
  obj->CallDestroy();
  auto& list = obj->parent_ ? obj->parent_->children_ : obj->scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == obj; });
  if (it != list.end()) list.erase(it);
}

void KeepAcrossScenes(SceneObject* obj) {
  if (!obj) return;
  while (obj->parent()) obj = obj->parent();
  auto& e = EngineImpl();
  Scene* from = obj->scene();
  if (!from || from == e.kept.get()) return;
  auto it = std::find_if(from->roots_.begin(), from->roots_.end(),
                         [&](auto& p) { return p.get() == obj; });
  if (it == from->roots_.end()) return;
  auto self = std::move(*it);
  from->roots_.erase(it);
  self->scene_ = e.kept.get();
  e.kept->roots_.push_back(std::move(self));
}

// ---------------------------------------------------------------- lifecycle of subtrees

void Engine::Impl::Activate(SceneObject& root) {
  // Every component of the subtree is created first, then enabled, so that
  // OnEnable may look at any sibling or child.
  std::vector<Component*> comps;
  root.Walk(false, [&](const SceneObject& o) {
    for (auto& c : o.components()) comps.push_back(c.get());
    return true;
  });
  std::vector<Handle<Component>> handles(comps.begin(), comps.end());
  for (auto& h : handles) {
    Component* c = h.get();
    if (!c || c->life_.created || !c->object()->activeInHierarchy()) continue;
    c->life_.created = true;
    c->OnCreate();
  }
  for (auto& h : handles) {
    Component* c = h.get();
    if (!c || !c->enabled_ || c->life_.enabledCalled || !c->object()->activeInHierarchy()) continue;
    c->life_.enabledCalled = true;
    c->OnEnable();
    if (!c->life_.started) startQueue.push_back(h);
  }
}

void Engine::Impl::ProcessDestroyQueue() {
  // Destruction may queue more destruction (OnDestroy of a component).
  while (!destroyQueue.empty()) {
    auto queue = std::move(destroyQueue);
    destroyQueue.clear();
    for (auto& h : queue)
      if (SceneObject* o = h.get()) DestroyNow(o);
  }
}

}  // namespace wz
