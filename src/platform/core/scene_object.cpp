// Scene objects: the tree, its lifecycle walks and their guard, cloning and
// destruction.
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
  if (scene->unloading_) {
    Engine::Impl::Refuse(fmt::format("Create of \"{}\"", name),
                         fmt::format("the scene \"{}\" is being unloaded", scene->name()));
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
  if (destroying_) {
    Engine::Impl::Refuse(fmt::format("CreateChild \"{}\" under \"{}\"", childName, name),
                         fmt::format("\"{}\" is being destroyed", name));
    return nullptr;
  }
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
  if (Engine::Impl* e = EngineImplIfAny(); e && active) {
    // Switching back on what is being switched off or destroyed. Below a
    // deactivation nothing is live, so flags there may change freely.
    using B = Engine::Impl::Busy;
    using R = Engine::Impl::Reach;
    Engine::Impl::BusyWalk self{this, B::Destroying};
    const auto* by = destroying_ ? &self : e->Caught(*this, R::Line, {B::Destroying});
    if (!by) by = e->Caught(*this, R::AtOrAbove, {B::Deactivating});
    if (by) {
      Engine::Impl::Refuse(fmt::format("SetActive(true) of \"{}\"", name), *by);
      return;
    }
  }
  bool wasLive = activeInHierarchy();
  active_ = active;
  bool isLive = activeInHierarchy();
  if (wasLive != isLive) LiveChanged(isLive);
}

bool SceneObject::IsAtOrAbove(const SceneObject& o) const {
  for (const SceneObject* p = &o; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

void SceneObject::LiveChanged(bool isLive) {
  // While a scene is built or a clone filled, new objects stay dormant and
  // are activated together afterwards; switching off is never postponed.
  if (isLive) {
    if (EngineImpl().dormantDepth == 0) EngineImpl().Activate(*this);
    return;
  }
  // OnDisable on every component that had OnEnable, depth-first, from a
  // snapshot: callbacks may add to the tree while it is walked.
  BusyScope busy(*this, Engine::Impl::Busy::Deactivating);
  std::vector<Handle<Component>> comps;
  WalkImpl(true, [&](const SceneObject& o) {
    for (auto& c : o.components_)
      if (c->life_.enabledCalled) comps.emplace_back(c.get());
    return true;
  });
  for (auto& h : comps) {
    Component* c = h.get();
    if (!c || !c->life_.enabledCalled || c->object()->activeInHierarchy()) continue;
    c->life_.enabledCalled = false;
    EngineImpl().LiveChangedOf(*c);
    c->OnDisable();
  }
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
  // A reorder only: lifecycle walks go by snapshots, so it is always allowed.
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
  if (it == list.end()) return;
  auto self = std::move(*it);
  list.erase(it);
  list.push_back(std::move(self));
  if (Engine::Impl* e = EngineImplIfAny()) e->TreeReordered();
}

void SceneObject::SetParent(SceneObject* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  std::string call = newParent ? fmt::format("SetParent of \"{}\" under \"{}\"", name, newParent->name)
                               : fmt::format("SetParent of \"{}\" to the scene's roots", name);
  if (template_) return Engine::Impl::Refuse(call, fmt::format("\"{}\" is a template root", name));
  if (newParent && IsAtOrAbove(*newParent))
    return Engine::Impl::Refuse(call, fmt::format("\"{}\" would become its own ancestor", name));
  Scene* oldScene = scene();
  if (!newParent && !oldScene)
    return Engine::Impl::Refuse(call, fmt::format("\"{}\" is in a template, not a scene", name));
  if (Engine::Impl* e = EngineImplIfAny()) {
    const auto* by = e->Caught(*this, Engine::Impl::Reach::Line);
    if (!by && newParent) by = e->Caught(*newParent, Engine::Impl::Reach::AtOrBelow);
    if (by) return Engine::Impl::Refuse(call, *by);
  }
  Vec3 wp = transform.position();
  float wr = transform.rotation();
  Vec3 ws = transform.lossyScale();
  auto& from = parent_ ? parent_->children_ : oldScene->roots_;
  auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
  if (it == from.end()) return;
  bool wasLive = activeInHierarchy();
  auto self = std::move(*it);
  from.erase(it);
  if (Engine::Impl* e = EngineImplIfAny()) e->TreeReordered();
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
  // Under a parent that is off (or back under one that is on), the object's
  // components are disabled (enabled) as if it had been switched itself;
  // bodies leave (rejoin) the world with them.
  if (bool isLive = activeInHierarchy(); isLive != wasLive) LiveChanged(isLive);
}

Component* SceneObject::AttachComponent(std::unique_ptr<Component> c) {
  Engine::Impl* e = EngineImplIfAny();
  if (destroying_) {
    Engine::Impl::Refuse(fmt::format("AddComponent on \"{}\"", name),
                         fmt::format("\"{}\" is being destroyed", name));
    return nullptr;
  }
  c->life_.object = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  if (e && activeInHierarchy() && e->dormantDepth == 0) {
    Handle<Component> h(raw);
    BusyScope busy(*this, Engine::Impl::Busy::Activating);
    raw->life_.created = true;
    raw->OnCreate();
    // OnCreate may have switched the object off or removed the component.
    if (h && raw->enabled_ && !raw->life_.enabledCalled && !destroyPending_ && activeInHierarchy()) {
      raw->life_.enabledCalled = true;
      e->LiveChangedOf(*raw);
      e->startQueue.push_back(h);
      raw->OnEnable();
    }
  }
  return raw;
}

void SceneObject::RemoveComponent(Component* c) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [&](auto& p) { return p.get() == c; });
  if (it == components_.end() || c->life_.removing || destroying_) return;
  Engine::Impl* e = EngineImplIfAny();
  if (e && e->Caught(*this, Engine::Impl::Reach::Line)) {
    e->deferred.push_back({nullptr, Handle<Component>(c)});
    return;
  }
  {
    BusyScope busy(*this, Engine::Impl::Busy::RemovingComponent);
    c->life_.removing = true;
    if (e) e->LiveChangedOf(*c);
    if (c->life_.enabledCalled) {
      c->life_.enabledCalled = false;
      c->OnDisable();
    }
    if (c->life_.created) c->OnDestroy();
    c->Kill();
    components_.erase(std::find_if(components_.begin(), components_.end(),
                                   [&](auto& p) { return p.get() == c; }));
  }
}

void SceneObject::Walk(bool includeInactive,
                       const std::function<bool(const SceneObject&)>& visit) const {
  BusyScope busy(*this, Engine::Impl::Busy::Walking);
  WalkImpl(includeInactive, visit);
}

bool SceneObject::WalkImpl(bool includeInactive,
                           const std::function<bool(const SceneObject&)>& visit) const {
  if (!includeInactive && !active_) return true;
  if (!visit(*this)) return false;
  // By index: a visitor may add children.
  for (size_t i = 0; i < children_.size(); ++i)
    if (!children_[i]->WalkImpl(includeInactive, visit)) return false;
  return true;
}

void SceneObject::CallDestroy() {
  // The whole subtree is marked first, so nothing in it can be switched on,
  // moved or given new parts while its callbacks run.
  std::vector<SceneObject*> order;  // children before their parent
  std::function<void(SceneObject&)> mark = [&](SceneObject& o) {
    o.destroying_ = true;
    for (auto& ch : o.children_) mark(*ch);
    order.push_back(&o);
  };
  mark(*this);
  Engine::Impl* e = EngineImplIfAny();
  for (SceneObject* o : order) {
    bool live = o->activeInHierarchy();
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->life_.enabledCalled && live) {
        c->life_.enabledCalled = false;
        c->OnDisable();
      }
    }
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (e) e->LiveChangedOf(*c);  // off every list, whatever state it was left in
      if (c->life_.created) c->OnDestroy();
      c->Kill();
    }
    o->Kill();
  }
}

// ---------------------------------------------------------------- Clone

namespace {
// While a component is copied, the references it holds note themselves.
class NotingRefs {
 public:
  explicit NotingRefs(detail::CopiedRefs& refs) { detail::copyingRefs = &refs; }
  ~NotingRefs() { detail::copyingRefs = nullptr; }
  NotingRefs(const NotingRefs&) = delete;
  NotingRefs& operator=(const NotingRefs&) = delete;
};
}  // namespace

SceneObject* Clone(const SceneObject& original, SceneObject* parent) {
  Engine::Impl& e = EngineImpl();
  if (original.destroying_) {
    Engine::Impl::Refuse(fmt::format("Clone of \"{}\"", original.name),
                         fmt::format("\"{}\" is being destroyed", original.name));
    return nullptr;
  }
  CloneMap map;
  // The references the copies hold (Ref), noted as the components are copied.
  detail::CopiedRefs refs;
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
      std::unique_ptr<Component> cc;
      {
        NotingRefs noting(refs);
        cc = c->CloneComponent();
      }
      // A class that does not copy itself gives its base: that type is unknown.
      if (typeid(*cc) != typeid(*c)) cc->componentType_ = -1;
      map.Add(c.get(), cc.get());
      d.AttachComponent(std::move(cc));
    }
    for (size_t i = 0; i < s.childCount(); ++i) fill(*s.child(i), *d.CreateChild(s.child(i)->name));
  };
  fill(original, *copy);
  for (const detail::CopiedRefs::Entry& ref : refs.entries) ref.remap(ref.ref, map);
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
  // Inside a subtree being destroyed it goes with the rest anyway.
  if (!obj || obj->destroying_) return;
  Engine::Impl* e = EngineImplIfAny();
  if (e && e->Caught(*obj, Engine::Impl::Reach::Line)) {
    obj->destroyPending_ = true;
    e->deferred.push_back({Handle<SceneObject>(obj), nullptr});
    return;
  }
  BusyScope busy(*obj, Engine::Impl::Busy::Destroying);
  obj->CallDestroy();
  if (!obj->parent_ && !obj->scene_) return;  // a template root: its owner frees it
  auto& list = obj->parent_ ? obj->parent_->children_ : obj->scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == obj; });
  if (it != list.end()) list.erase(it);
}

void KeepAcrossScenes(SceneObject* obj) {
  if (!obj) return;
  while (obj->parent()) obj = obj->parent();
  if (obj->destroying_) {
    Engine::Impl::Refuse(fmt::format("KeepAcrossScenes of \"{}\"", obj->name),
                         fmt::format("\"{}\" is being destroyed", obj->name));
    return;
  }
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
  e.TreeReordered();
}

// ---------------------------------------------------------------- lifecycle of subtrees

void Engine::Impl::Activate(SceneObject& root) {
  // Every component of the subtree is created first, then enabled, so that
  // OnEnable may look at any sibling or child. The walk goes by a snapshot:
  // callbacks may add to the tree or switch parts of it off.
  BusyScope busy(root, Busy::Activating);
  std::vector<Handle<Component>> handles;
  root.WalkImpl(false, [&](const SceneObject& o) {
    for (auto& c : o.components()) handles.emplace_back(c.get());
    return true;
  });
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
    LiveChangedOf(*c);
    if (!c->life_.started) startQueue.push_back(h);
    c->OnEnable();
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
