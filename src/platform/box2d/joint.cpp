// Joint, SpringJoint and HingeJoint: the component side of a b2Joint. The
// b2Joint exists only while both bodies are in the world and simulated.
#include "platform/app.h"
#include "platform/box2d/physics_impl.h"

namespace wz {

Joint::Joint() = default;

Joint::Joint(const Joint& o)
    : Component(o), connectedBody(o.connectedBody), collideConnected_(o.collideConnected_) {}

Joint::~Joint() {
  if (impl_) impl_->world->RemoveJoint(*this);
}

void Joint::OnEnable() {
  if (impl_) return;
  impl_ = std::make_unique<Impl>();
  Engine::Get().physics().impl().AddJoint(*this);
}

void Joint::OnDisable() {
  if (impl_) impl_->world->RemoveJoint(*this);
}

void Joint::OnDestroy() {
  if (impl_) impl_->world->RemoveJoint(*this);
}

void Joint::SetCollideConnected(bool on) {
  if (collideConnected_ == on) return;
  collideConnected_ = on;
  if (impl_) impl_->world->Reconnect(*this);
}

void SpringJoint::SetFrequency(float hz) {
  frequency_ = hz;
  if (impl_) impl_->world->UpdateSpring(*this);
}

void SpringJoint::SetDampingRatio(float r) {
  dampingRatio_ = r;
  if (impl_) impl_->world->UpdateSpring(*this);
}

}  // namespace wz
