#pragma once
// What scene objects and components are made of: the life token a Handle
// watches, and the handle itself. What a clone does with references is in
// clone.h.
//
// Ownership: the engine owns every scene object (a parent owns its children,
// a scene owns its roots). Game code keeps raw pointers only for the length of
// a call and Handle<T> for anything longer; a handle reads as empty once its
// object or component has been destroyed.
#include <cstddef>
#include <memory>
#include <type_traits>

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

}  // namespace wz
