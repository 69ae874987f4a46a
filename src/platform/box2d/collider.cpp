// Collider, CircleShape and BoxShape: the component side of a b2Fixture.
#include "platform/app.h"
#include "platform/box2d/physics_impl.h"

namespace wz {
namespace {
PhysicsWorld::Impl& World() { return Engine::Get().physics().impl(); }

// Switched off or being destroyed: its contacts end without events.
bool Quiet(const Component& c) { return !c.object()->activeInHierarchy() || c.object()->isDestroyed(); }
}  // namespace

Collider::Collider() = default;

Collider::Collider(const Collider& o)
    : Component(o),
      sensor_(o.sensor_),
      offset_(o.offset_),
      friction_(o.friction_),
      bounciness_(o.bounciness_) {}

Collider::~Collider() {
  if (impl_) impl_->world->RemoveCollider(*this, true);
}

void Collider::OnEnable() {
  if (impl_) return;
  impl_ = std::make_unique<Impl>();
  World().AddCollider(*this);
}

void Collider::OnDisable() {
  if (impl_) impl_->world->RemoveCollider(*this, Quiet(*this));
}

void Collider::OnDestroy() {
  if (impl_) impl_->world->RemoveCollider(*this, true);
}

void Collider::SetSensor(bool on) {
  sensor_ = on;
  if (impl_ && impl_->fixture) impl_->fixture->SetSensor(on);
}

void Collider::SetOffset(Vec2 o) {
  offset_ = o;
  if (impl_) impl_->world->Reshape(*this);
}

void Collider::SetFriction(float f) {
  friction_ = f;
  if (impl_ && impl_->fixture) impl_->fixture->SetFriction(f);
}

void Collider::SetBounciness(float b) {
  bounciness_ = b;
  if (impl_ && impl_->fixture) impl_->fixture->SetRestitution(b);
}

Body* Collider::attachedBody() const { return impl_ ? impl_->body : nullptr; }

void Collider::Refresh() {
  if (!impl_) return;
  impl_->world->Refilter(*this);
  impl_->world->Reshape(*this);
}

void CircleShape::SetRadius(float r) {
  radius_ = r;
  if (impl_) impl_->world->Reshape(*this);
}

void BoxShape::SetSize(Vec2 s) {
  size_ = s;
  if (impl_) impl_->world->Reshape(*this);
}

}  // namespace wz
