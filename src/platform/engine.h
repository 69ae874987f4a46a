#pragma once
// The engine model: scene objects with components, templates and cloning,
// scenes built by code, game and real time, and the engine that runs the
// frame loop.
//
// Ownership: the engine owns every scene object (a parent owns its children,
// a scene owns its roots). Game code keeps raw pointers only for the length of
// a call and Handle<T> for anything longer; a handle reads as empty once its
// object or component has been destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/app.h"
#include "platform/frame_times.h"
#include "platform/math.h"
#include "platform/render.h"

namespace wz {

class SceneObject;
class Component;
class Scene;
class Engine;
class Camera;
class AudioDevice;
class Input;
class PhysicsWorld;
class Tweens;
class Collider;
class Body;
class GameRecord;
struct Contact;

// Base of everything a Handle can point at: carries the life token.
class Object {
 public:
  Object() : life_(std::make_shared<int>(0)) {}
  Object(const Object&) : life_(std::make_shared<int>(0)) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() = default;
  std::weak_ptr<int> LifeToken() const { return life_; }

 protected:
  void Kill() { life_.reset(); }

 private:
  std::shared_ptr<int> life_;
};

// Non-owning reference that reads as empty once the target is destroyed.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) : ptr_(p) {
    if (p) life_ = static_cast<const Object*>(p)->LifeToken();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& o) : Handle(static_cast<T*>(o.get())) {}
  T* get() const { return life_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { ptr_ = nullptr; life_.reset(); }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<int> life_;
};

// Maps originals to their copies while a template tree is cloned, so that
// components can point their references at the copied objects.
class CloneMap {
 public:
  void Add(const Object* from, Object* to) { map_[from] = to; }
  // The copy of `from`, or `from` itself when it lies outside the cloned tree.
  template <class T>
  T* Map(T* from) const {
    if (!from) return nullptr;
    auto it = map_.find(from);
    return it == map_.end() ? from : static_cast<T*>(it->second);
  }
  template <class T>
  Handle<T> Map(const Handle<T>& from) const {
    return Handle<T>(Map(from.get()));
  }

 private:
  std::unordered_map<const Object*, Object*> map_;
};

// A member that copies do not take over: a copy starts from T's default.
// It keeps per-instance state (engine bookkeeping, backend handles, a playing
// voice) out of the compiler's member-wise copy, so every setting of a
// component is copied without a hand-kept list of fields.
template <class T>
struct NotCopied : T {
  using T::T;
  using T::operator=;
  NotCopied() = default;
  NotCopied(const NotCopied&) : T() {}
  NotCopied& operator=(const NotCopied&) { return *this; }
};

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
  Vec2 TransformPoint(Vec2 local) const;
  Vec2 InverseTransformPoint(Vec2 world) const;

 private:
  friend class SceneObject;
  SceneObject* owner_ = nullptr;
};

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

class Scene {
 public:
  Scene(std::string name, int index) : name_(std::move(name)), index_(index) {}
  ~Scene();
  const std::string& name() const { return name_; }
  int buildIndex() const { return index_; }
  size_t rootCount() const { return roots_.size(); }
  SceneObject* root(size_t i) const { return roots_[i].get(); }
  SceneObject* Find(const std::string& name) const;  // first object by name, depth-first

 private:
  friend class SceneObject;
  friend class Engine;
  friend void KeepAcrossScenes(SceneObject*);
  friend void DestroyNow(SceneObject*);
  std::string name_;
  int index_;
  bool unloading_ = false;  // its roots are being destroyed: no new ones
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

using SceneBuilder = std::function<void(Scene&)>;

// Scenes by name. A load replaces the active scene at the end of the frame.
class SceneManager {
 public:
  static void Register(const std::string& name, int buildIndex, SceneBuilder builder);
  static void LoadScene(const std::string& name);
  static Scene* ActiveScene();
};

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float time();
  static float unscaledTime();
  static float timeScale();
  static void SetTimeScale(float scale);
  static float fixedDeltaTime() { return 1.f / 60.f; }
  static int64_t frameCount();
  static float realtimeSinceStartup();
};

// The running app: owns the scenes, the clock, the subsystems and the frame
// loop. There is exactly one at a time.
class Engine : public App {
 public:
  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The live engine; there is exactly one at a time.
  static Engine& Get();
  static bool Exists();

  const EngineConfig& config() const { return config_; }
  const std::string& dataDir() const { return dataDir_; }
  // False when the data folder could not be made or written at start: the
  // game then plays on without saving. saveProblem() says why.
  bool canSave() const { return saveProblem_.empty(); }
  const std::string& saveProblem() const { return saveProblem_; }
  const std::string& assetsDir() const { return config_.assetsDir; }
  std::string AssetPath(const std::string& relative) const;

  // Loads the first scene by name and runs frames until Quit (window mode).
  int Run(const std::string& firstScene);
  // Headless: loads the scene if none is active yet, then runs 1/60 s frames
  // on the virtual clock until `seconds` of real (unscaled) time have passed.
  void Advance(float seconds);
  void StartScene(const std::string& firstScene);
  // One frame with the given real time step: input events (pause and focus
  // changes among them), the actions posted from other threads, fixed
  // physics steps, updates, tweens, late updates, drawing, then end-of-frame
  // destruction and scene change.
  void Frame(float unscaledDt);
  // Ends the frame loop after this frame: Run returns `exitCode`, Advance stops.
  void Quit(int exitCode = 0) { quit_ = true; exitCode_ = exitCode; }
  bool quitRequested() const { return quit_; }
  int exitCode() const { return exitCode_; }
  // What closing the window does (the player's close, in the frame's
  // input): with a handler the game answers it, without one the loop ends.
  void SetCloseHandler(std::function<void()> handler) { onClose_ = std::move(handler); }

  bool SaveScreenshot(const std::string& pngPath);
  // A recording being made of this game, or a replay driving it; the engine
  // runs it frame by frame (see game_record.h). Set before the first frame.
  void SetRecord(std::unique_ptr<GameRecord> record);
  GameRecord* record() { return record_.get(); }

  // Each frame's own work, kept when config().frameTimes is on.
  const FrameTimes& frameTimes() const { return frameTimes_; }
  FrameTimes& frameTimes() { return frameTimes_; }
  // Draws what `cam` sees into a picture of its own, leaving the window's
  // picture alone: the world over the camera's background, or over nothing
  // when `transparent`, and the interface when `cam` is the main camera. The
  // picture holds the camera's whole view, without the window's bars. None,
  // with an error line, when nothing can draw it.
  std::optional<Image> RenderCamera(Camera& cam, int width, int height, bool transparent);

  // Hands an action from any thread to the main thread. True when it is
  // accepted: it then runs exactly once, on the main thread, after every
  // action posted before it from the same thread, in the next frame (an
  // action posted while a frame's batch runs waits for the frame after), or,
  // when the engine stops first, during the stop while the scenes still
  // stand. False when no engine is running or the running one has begun to
  // stop (its destructor has started): the action is dropped unrun. An
  // action that throws is logged ("Exception in an action posted to the main
  // thread: ...") and the rest of its batch still runs. A frame with nothing
  // posted costs one flag read.
  static bool Post(std::function<void()> action);

  // The app's state as the window (or a test, through input()) last told it.
  bool paused() const;
  bool focused() const;

  Renderer* renderer() { return renderer_.get(); }
  AudioDevice& audio() { return *audio_; }
  Input& input() { return *input_; }
  PhysicsWorld& physics() { return *physics_; }
  Tweens& tweens() { return *tweens_; }

  struct Impl;  // scene tree and clock state, see platform/core/engine_impl.h

 private:
  // Runs OnStart of every component waiting for its first update.
  void StartPending();
  friend class SceneObject;
  friend class SceneManager;
  friend class Time;
  friend void Destroy(SceneObject*);
  friend void Destroy(SceneObject*, float);
  friend void DestroyNow(SceneObject*);
  friend void KeepAcrossScenes(SceneObject*);
  friend Impl& EngineImpl();
  friend Impl* EngineImplIfAny();

  EngineConfig config_;
  std::string dataDir_;
  std::string saveProblem_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<AudioDevice> audio_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<Tweens> tweens_;
  std::unique_ptr<Impl> impl_;
  bool quit_ = false;
  int exitCode_ = 0;
  FrameTimes frameTimes_;
  std::unique_ptr<GameRecord> record_;
  std::function<void()> onClose_;
};

}  // namespace wz
