#pragma once
// Components: the behaviour and data on a scene object, with the lifecycle
// the engine calls, the contact callbacks of physics, and the per-frame
// calls a type takes.
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/engine_fwd.h"
#include "platform/object.h"

namespace wz {

namespace detail {
// Small numbers for component types, handed out as AddComponent meets them.
int NewComponentType();
template <class T>
int ComponentType() {
  static const int type = NewComponentType();
  return type;
}
// Per asked type T, per component type: 0 not asked yet, 1 is a T, 2 is not.
template <class T>
inline std::vector<uint8_t> isA;
}  // namespace detail

class Component : public Object {
 public:
  Component() = default;
  Component(const Component&) = default;  // settings only: the copy starts its own life
  ~Component() override;

  SceneObject* object() const { return life_.object; }
  Transform& transform() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  // Enabled and on an object that is active in a live scene.
  bool isActiveAndEnabled() const;

  virtual std::unique_ptr<Component> CloneComponent() const = 0;
  // Called on the copy after the whole tree has been cloned.
  virtual void RemapReferences(const CloneMap&) {}

  // Lifecycle, called by the engine for objects in a live scene.
  virtual void OnCreate() {}  // once, the first time the object becomes active
  virtual void OnEnable() {}
  virtual void OnStart() {}  // once, before the first update
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Physics callbacks, delivered after each fixed step to the components on
  // the collider's object.
  virtual void OnContactBegin(const Contact&) {}
  virtual void OnContactEnd(const Contact&) {}
  virtual void OnSensorEnter(Collider*) {}
  virtual void OnSensorLeave(Collider*) {}

  // The app was paused (minimised, sent to the background) or resumed, or
  // lost or gained the focus; delivered at the start of the next frame to
  // every active and enabled component.
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}

  // Which per-frame calls the component's type takes: the engine keeps lists
  // of the live components that update, late-update or draw instead of
  // walking the tree every frame. AddComponent<T> sets them from T; a copy
  // keeps them.
  enum FrameCall : uint8_t { kUpdates = 1, kLateUpdates = 2, kDraws = 4, kAllFrameCalls = 7 };
  template <class T>
  static constexpr uint8_t FrameCallsOf() {
    uint8_t calls = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>) calls |= kUpdates;
    if constexpr (!std::is_same_v<decltype(&T::OnLateUpdate), void (Component::*)()>) calls |= kLateUpdates;
    if constexpr (requires { typename T::DrawnByTheEngine; }) calls |= kDraws;
    return calls;
  }
  uint8_t frameCalls() const { return frameCalls_; }

  // This component as a T, or null: dynamic_cast, asked once per component
  // type and remembered (lookups run every frame; main thread only).
  template <class T>
  T* As() {
    if constexpr (std::is_base_of_v<T, Component>) return this;
    if (componentType_ < 0) return dynamic_cast<T*>(this);
    auto& known = detail::isA<T>;
    if (size_t(componentType_) >= known.size()) known.resize(size_t(componentType_) + 1, 0);
    uint8_t& k = known[size_t(componentType_)];
    if (k == 0) k = dynamic_cast<T*>(this) ? 1 : 2;
    if (k == 2) return nullptr;
    if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(this);
    else return dynamic_cast<T*>(this);  // an interface beside Component
  }

 private:
  friend class SceneObject;
  friend class Engine;
  friend SceneObject* Clone(const SceneObject&, SceneObject*);
  // Where the component is in its life; never copied.
  struct Lifecycle {
    SceneObject* object = nullptr;
    bool created = false;
    bool started = false;
    bool enabledCalled = false;
    bool removing = false;  // RemoveComponent is calling its OnDisable/OnDestroy
  };
  NotCopied<Lifecycle> life_;
  bool enabled_ = true;
  uint8_t frameCalls_ = kAllFrameCalls;  // unknown type: every list may hold it
  int16_t componentType_ = -1;           // detail::ComponentType of its class; -1 unknown
};

// Components derive from ComponentBase<Self> to be copyable by templates.
template <class Self>
class ComponentBase : public Component {
 public:
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<Self>(static_cast<const Self&>(*this));
  }
};

}  // namespace wz
