#pragma once
// Scene objects and their transforms: the tree of named objects with
// components, cloning a template, and destruction.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine_fwd.h"
#include "platform/math.h"
#include "platform/object.h"

namespace wz {

class Transform {
 public:
  Vec3 localPosition;
  float localRotation = 0;  // degrees about z
  Vec3 localScale{1, 1, 1};

  SceneObject* parent() const;
  Vec3 position() const;  // world
  void SetPosition(Vec3 world);
  float rotation() const;  // world, degrees
  void SetRotation(float worldDegrees);
  Vec3 lossyScale() const;
  Vec2 InverseTransformPoint(Vec2 world) const;

 private:
  friend class SceneObject;
  SceneObject* owner_ = nullptr;
};

// Busy objects. While the engine runs callbacks over an object's subtree
// (activating it: OnCreate and OnEnable; deactivating it: OnDisable;
// destroying it: OnDisable and OnDestroy; removing one of its components) or
// walks its children (Walk, the lookups among descendants), the object is
// busy. A call made meanwhile that touches the busy object, anything below it
// or any of its ancestors follows these rules, so a walk never loses the
// ground under its feet and no callback sees a half-made state:
//  - Removals wait: DestroyNow and RemoveComponent run as soon as the
//    outermost walk has finished (isDestroyed() reads true meanwhile). Inside
//    a subtree being destroyed they do nothing: it all goes anyway.
//  - Moves are refused: SetParent of such an object, or under the busy object
//    or anything below it. An object can never become its own ancestor.
//  - Switching back on is refused: SetActive(true) on an object being
//    deactivated or on one of its ancestors, and SetActive(true) or
//    Component::SetEnabled(true) anywhere in or above a subtree being
//    destroyed. Switching off always works; the walk skips what went off.
//  - Additions under an object being destroyed are refused (AddComponent,
//    CreateChild, Create and Clone give nullptr), as are Clone and
//    KeepAcrossScenes of a dying object and new roots in a scene being
//    unloaded. Elsewhere additions work at once; a component added to an
//    object that is switching off waits, dormant, for its next activation.
// Every refusal writes an error line naming the call, the object and what
// keeps it busy. Destroy (at the end of the frame) is always allowed.
class SceneObject : public Object {
 public:
  explicit SceneObject(std::string name = "Object");
  ~SceneObject() override;
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  std::string name;
  Transform transform;

  // Creation. With no parent the object becomes a root of the active scene.
  static SceneObject* Create(const std::string& name, SceneObject* parent = nullptr);
  // A template root: lives outside every scene, is never updated or drawn,
  // and is copied into scenes with Clone. Its owner keeps the unique_ptr.
  static std::unique_ptr<SceneObject> CreateTemplate(const std::string& name);
  SceneObject* CreateChild(const std::string& name);

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  bool isTemplate() const;
  // Destruction is queued, waiting for a busy walk, or under way.
  bool isDestroyed() const { return destroyPending_ || destroying_; }

  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  void SetLayer(const std::string& layerName);
  const std::string& layerName() const;

  SceneObject* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  SceneObject* child(size_t i) const { return children_[i].get(); }
  SceneObject* FindChild(const std::string& childName) const;  // direct children
  int siblingIndex() const;
  void SetAsLastSibling();
  // Moves the object under a new parent (nullptr: root of its scene).
  void SetParent(SceneObject* newParent, bool worldPositionStays = true);
  Scene* scene() const;

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    // nullptr when refused (the object is being destroyed).
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    c->Component::frameCalls_ = Component::FrameCallsOf<T>();
    c->Component::componentType_ = int16_t(detail::ComponentType<T>());
    return static_cast<T*>(AttachComponent(std::move(c)));
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto p = c->template As<T>()) return p;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto p = c->template As<T>()) out.push_back(p);
    return out;
  }
  // This object first, then descendants depth-first in child order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    Walk(includeInactive, [&](const SceneObject& o) {
      if (!found) found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    Walk(includeInactive, [&](const SceneObject& o) {
      for (auto& c : o.components_)
        if (auto p = c->template As<T>()) out.push_back(p);
      return true;
    });
    return out;
  }
  // This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (auto p = o->GetComponent<T>()) return p;
    return nullptr;
  }
  void RemoveComponent(Component* c);  // destroys it at once (or after a busy walk)
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Depth-first walk; `visit` returns false to stop. Inactive subtrees are
  // skipped unless includeInactive.
  void Walk(bool includeInactive, const std::function<bool(const SceneObject&)>& visit) const;

 private:
  friend class Engine;
  friend class Scene;
  friend class Transform;
  friend SceneObject* Clone(const SceneObject&, SceneObject*);
  friend void DestroyNow(SceneObject*);
  friend void KeepAcrossScenes(SceneObject*);
  friend void Destroy(SceneObject*);
  Component* AttachComponent(std::unique_ptr<Component> c);
  bool WalkImpl(bool includeInactive,
                const std::function<bool(const SceneObject&)>& visit) const;
  bool IsAtOrAbove(const SceneObject& o) const;  // this is o or one of its ancestors
  // Runs the lifecycle of a change of activeInHierarchy.
  void LiveChanged(bool isLive);
  void CallDestroy();

  bool active_ = true;
  bool template_ = false;
  bool destroyPending_ = false;
  bool destroying_ = false;  // CallDestroy has begun on this subtree
  int layer_ = 0;
  SceneObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Copies a template (or any object tree) under `parent` (nullptr: a root of
// the active scene). The copy is active when the original is.
SceneObject* Clone(const SceneObject& original, SceneObject* parent);
template <class T>
T* Clone(const T& originalComponent, SceneObject* parent) {
  SceneObject* copy = Clone(*originalComponent.object(), parent);
  return copy->GetComponent<T>();
}
// Destruction at the end of the frame, after a game-time delay, or at once.
void Destroy(SceneObject* obj);
void Destroy(SceneObject* obj, float seconds);
void DestroyNow(SceneObject* obj);
// Marks a root object to survive scene loads.
void KeepAcrossScenes(SceneObject* obj);

}  // namespace wz
