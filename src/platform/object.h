#pragma once
// What scene objects and components are made of: the life token a Handle
// watches, the handle itself, the map a clone remaps references through, and
// members that copies do not take over.
//
// Ownership: the engine owns every scene object (a parent owns its children,
// a scene owns its roots). Game code keeps raw pointers only for the length of
// a call and Handle<T> for anything longer; a handle reads as empty once its
// object or component has been destroyed.
#include <cstddef>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wz {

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

namespace detail {
// The references copied while a tree is cloned, and how to remap each; set
// by Clone while it copies components (main thread).
struct CopiedRefs {
  struct Entry {
    void* ref;
    void (*remap)(void* ref, const CloneMap& map);
  };
  std::vector<Entry> entries;
  void Forget(void* ref) {
    for (size_t i = entries.size(); i-- > 0;)
      if (entries[i].ref == ref) {
        entries.erase(entries.begin() + std::ptrdiff_t(i));
        return;
      }
  }
};
inline thread_local CopiedRefs* copyingRefs = nullptr;
}  // namespace detail

// A reference from a component to an object or component of its own tree,
// kept as `P` (T* or Handle<T>). A clone of the tree points the copy's
// reference at the copy of what it pointed at (what lies outside the cloned
// tree it leaves alone), so a component keeps no list of references to
// remap: each one tells the clone where it is as it is copied.
template <class P>
class Ref {
 public:
  Ref() = default;
  Ref(P p) : p_(std::move(p)) {}
  Ref(const Ref& o) : p_(o.p_) { Copied(); }
  Ref(Ref&& o) noexcept : p_(std::move(o.p_)) { Copied(); }
  Ref& operator=(const Ref& o) {
    p_ = o.p_;
    return *this;
  }
  Ref& operator=(P p) {
    p_ = std::move(p);
    return *this;
  }
  ~Ref() {
    if (detail::copyingRefs) detail::copyingRefs->Forget(this);
  }

  operator const P&() const { return p_; }
  auto get() const {
    if constexpr (std::is_pointer_v<P>) return p_;
    else return p_.get();
  }
  auto operator->() const { return get(); }
  auto& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  template <class Q>
  bool operator==(const Q& other) const {
    return p_ == other;
  }

 private:
  void Copied() {
    if (detail::CopiedRefs* refs = detail::copyingRefs)
      refs->entries.push_back({this, [](void* self, const CloneMap& map) {
                                 Ref& r = *static_cast<Ref*>(self);
                                 r.p_ = map.Map(r.p_);
                               }});
  }
  P p_{};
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

}  // namespace wz
