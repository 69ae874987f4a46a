// Body: the component side of a b2Body (see physics_box2d.cpp for the sync).
#include "platform/app.h"
#include "platform/box2d/physics_impl.h"

namespace wz {
namespace {
PhysicsWorld::Impl& World() { return Engine::Get().physics().impl(); }

// Switched off or being destroyed: its contacts end without events.
bool Quiet(const Component& c) { return !c.object()->activeInHierarchy() || c.object()->isDestroyed(); }
}  // namespace

Body::Body() = default;

Body::Body(const Body& o)
    : ComponentBase<Body>(o),
      type_(o.type_),
      simulated_(o.simulated_),
      mass_(o.mass_),
      gravityScale_(o.gravityScale_),
      linearDamping_(o.linearDamping_),
      angularDamping_(o.angularDamping_),
      fixedRotation_(o.fixedRotation_),
      continuous_(o.continuous_),
      interpolate_(o.interpolate_) {}

Body::~Body() {
  if (impl_) impl_->world->RemoveBody(*this, true);
}

void Body::OnEnable() {
  if (impl_) return;
  impl_ = std::make_unique<Impl>();
  World().AddBody(*this);
}

void Body::OnDisable() {
  if (impl_) impl_->world->RemoveBody(*this, Quiet(*this));
}

void Body::OnDestroy() {
  if (impl_) impl_->world->RemoveBody(*this, true);
}

void Body::SetType(BodyType t) {
  type_ = t;
  if (!impl_) return;
  switch (t) {
    case BodyType::Static:
      impl_->b->SetType(b2_staticBody);
      break;
    case BodyType::Kinematic:
      impl_->b->SetType(b2_kinematicBody);
      break;
    case BodyType::Dynamic:
      impl_->b->SetType(b2_dynamicBody);
      break;
  }
}

void Body::SetSimulated(bool on) {
  if (simulated_ == on) return;
  simulated_ = on;
  if (!impl_) return;
  if (on)
    impl_->world->StartSimulating(*this);
  else
    impl_->world->StopSimulating(*this);
}

void Body::SetMass(float kg) {
  mass_ = kg;
  if (impl_) impl_->world->ApplyMass(*this);
}

void Body::SetGravityScale(float s) {
  gravityScale_ = s;
  if (impl_) impl_->b->SetGravityScale(s);
}

void Body::SetLinearDamping(float d) {
  linearDamping_ = d;
  if (impl_) impl_->b->SetLinearDamping(d);
}

void Body::SetAngularDamping(float d) {
  angularDamping_ = d;
  if (impl_) impl_->b->SetAngularDamping(d);
}

void Body::SetFixedRotation(bool on) {
  fixedRotation_ = on;
  if (impl_) impl_->b->SetFixedRotation(on);
}

void Body::SetContinuous(bool on) {
  continuous_ = on;
  if (impl_) impl_->b->SetBullet(on);
}

void Body::SetInterpolate(bool on) {
  interpolate_ = on;
  if (!impl_) return;
  // Start blending from where the body is now.
  impl_->prevPos = impl_->curPos = impl_->b->GetPosition();
  impl_->prevAngle = impl_->curAngle = impl_->b->GetAngle();
}

void Body::AddImpulse(Vec2 impulse) {
  if (impl_ && impl_->b->IsEnabled()) impl_->b->ApplyLinearImpulseToCenter(ToB2(impulse), true);
}

void Body::AddForce(Vec2 force) {
  if (impl_ && impl_->b->IsEnabled()) impl_->b->ApplyForceToCenter(ToB2(force), true);
}

Vec2 Body::velocity() const { return impl_ ? FromB2(impl_->b->GetLinearVelocity()) : Vec2{}; }

void Body::SetVelocity(Vec2 v) {
  if (impl_) impl_->b->SetLinearVelocity(ToB2(v));
}

float Body::angularVelocity() const { return impl_ ? impl_->b->GetAngularVelocity() * kRadToDeg : 0; }

Vec2 Body::position() const {
  if (impl_) return FromB2(impl_->b->GetPosition());
  return object() ? transform().position().xy() : Vec2{};
}

float Body::rotation() const {
  if (impl_) return impl_->b->GetAngle() * kRadToDeg;
  return object() ? transform().rotation() : 0;
}

bool Body::awake() const { return impl_ && impl_->b->IsEnabled() && impl_->b->IsAwake(); }

}  // namespace wz
