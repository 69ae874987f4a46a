#pragma once
// The bones' contact forwarder: each bone of a soft body carries one and
// hands the beginning of its contacts to the animal that listens.
#include "platform/engine.h"
#include "platform/physics.h"

// What the forwarder calls: the animal's contact handler.
class IOnCollisionEnter2D {
 public:
  virtual ~IOnCollisionEnter2D() = default;
  virtual void OnCollisionEnter2D(const wz::Contact& contact) = 0;
};

class OnCollisionEnterListener2D : public wz::ComponentBase<OnCollisionEnterListener2D> {
 public:
  // A copy is wired to its own animal when that animal is created.
  wz::NotCopied<IOnCollisionEnter2D*> listener = nullptr;
  void OnContactBegin(const wz::Contact& contact) override {
    if (listener) listener->OnCollisionEnter2D(contact);
  }
};
