// Body: the component side of a b2Body, and how the world adds, removes,
// simulates and weighs bodies (the step itself is in physics_world.cpp).
#include <algorithm>

#include "platform/box2d/physics_impl.h"
#include "platform/engine.h"

namespace wz {
namespace {
// Keeps each component's settings and its b2Body in agreement. The setters store a value in the
// component and pass it on while impl_ exists, so what is set before OnEnable reaches Box2D when
// AddBody fills the b2BodyDef. impl_ lives from OnEnable until RemoveBody resets it. The world
// lists its bodies in a vector, and impl_->index mirrors the slot. Mass is not handed to the
// b2Body directly but reached through fixture densities, so ApplyMass has to run again whenever
// shapes come, go or change size.
b2BodyType ToB2(BodyType t) {
  switch (t) {
    case BodyType::Static:
      return b2_staticBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Dynamic:
      break;
  }
  return b2_dynamicBody;
}
}  // namespace

Body::Body() = default;

Body::Body(const Body&) = default;

// RemoveBody resets impl_, so whichever of OnDisable, OnDestroy and the destructor comes first
// does the work and the later ones find nothing to do.
Body::~Body() {
  if (impl_) impl_->world->RemoveBody(*this, true);
}

void Body::OnEnable() {
  if (impl_) return;
  impl_ = std::make_unique<Impl>();
  LiveWorld().AddBody(*this);
}

// Switching off just this component leaves the object active, so its contacts still report their
// end; if the whole object went inactive they end silently.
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

// An impulse on a body that is not simulated is dropped, not saved for later. The true wakes a
// sleeping body.
void Body::AddImpulse(Vec2 impulse) {
  if (impl_ && impl_->b->IsEnabled()) impl_->b->ApplyLinearImpulseToCenter(ToB2(impulse), true);
}

void Body::AddForce(Vec2 force) {
  if (impl_ && impl_->b->IsEnabled()) impl_->b->ApplyForceToCenter(ToB2(force), true);
}

Vec2 Body::velocity() const { return impl_ ? FromB2(impl_->b->GetLinearVelocity()) : Vec2{}; }

float Body::angularVelocity() const { return impl_ ? impl_->b->GetAngularVelocity() * kRadToDeg : 0; }

// This reads the b2Body, not the transform: a blended drawing pose does not show here, and an
// object moved by game code shows after the next sync.
Vec2 Body::position() const {
  if (impl_) return FromB2(impl_->b->GetPosition());
  return object() ? transform().position().xy() : Vec2{};
}

float Body::rotation() const {
  if (impl_) return impl_->b->GetAngle() * kRadToDeg;
  return object() ? transform().rotation() : 0;
}

bool Body::awake() const { return impl_ && impl_->b->IsEnabled() && impl_->b->IsAwake(); }

// ---------------------------------------------------------------- in the world

void PhysicsWorld::Impl::AddBody(Body& body) {
  Body::Impl& I = *body.impl_;
  I.world = this;
  Pose pose = WorldPose(*body.object());
  Vec2 p = pose.pos;
  float r = pose.rot;
  b2BodyDef d;
  d.type = ToB2(body.type_);
  d.position.Set(p.x, p.y);
  d.angle = r * kDegToRad;
  d.enabled = body.simulated_;
  d.gravityScale = body.gravityScale_;
  d.linearDamping = body.linearDamping_;
  d.angularDamping = body.angularDamping_;
  d.bullet = body.continuous_;
  d.fixedRotation = body.fixedRotation_;
  d.userData.pointer = reinterpret_cast<uintptr_t>(&body);
  I.b = world.CreateBody(&d);
  I.index = int(bodies.size());
  bodies.push_back(&body);
  I.everSimulated = body.simulated_;
  I.prevPos = I.curPos = d.position;
  I.prevAngle = I.curAngle = d.angle;
  I.lastPos = p;
  I.lastRot = r;
  // Colliders enabled before their body wait with an impl_ but no fixture and are attached here.
  // Those enabled later attach in AddCollider, so either order works.
  for (Collider* c : body.object()->GetComponents<Collider>())
    if (c->impl_ && !c->impl_->fixture) Attach(*c, body);
  ApplyMass(body);
}

void PhysicsWorld::Impl::RemoveBody(Body& body, bool quiet) {
  Body::Impl& I = *body.impl_;
  // Blended entries hold raw Body pointers, and EndInterpolation would follow them into the impl_
  // reset below.
  std::erase_if(blended, [&](const Blended& b) { return b.body == &body; });
  bool was = suppress;
  suppress = was || quiet;
  // Box2D destroys a body's joints along with it, so they are dropped first or their components
  // would keep dangling b2Joint pointers.
  DropJointsOf(I.b);
  for (b2Fixture* f = I.b->GetFixtureList(); f;) {
    b2Fixture* next = f->GetNext();
    if (Collider* c = FromUser<Collider>(f->GetUserData().pointer); c && c->impl_) {
      // The collider keeps its own impl_ and its place in the world's list, ready to attach to a
      // later body.
      c->impl_->fixture = nullptr;
      c->impl_->body = nullptr;
    }
    I.b->DestroyFixture(f);
    f = next;
  }
  world.DestroyBody(I.b);
  suppress = was;
  // Swap with the last: removing slot 1 of 4 moves the body from slot 3 into slot 1 and sets its
  // index to 1. If this body is itself the last, it is written onto itself, so impl_ must still
  // exist here.
  Body* last = bodies.back();
  bodies[size_t(I.index)] = last;
  last->impl_->index = I.index;
  bodies.pop_back();
  body.impl_.reset();
}

void PhysicsWorld::Impl::TakeObjectPose(Body& body) {
  Body::Impl& I = *body.impl_;
  Pose pose = WorldPose(*body.object());
  Vec2 p = pose.pos;
  float r = pose.rot;
  b2Vec2 bp(p.x, p.y);
  I.b->SetTransform(bp, r * kDegToRad);
  // Equal step poses keep the drawing from sliding across the jump, and lastPos and lastRot keep
  // the next sync from seeing it as another move.
  I.prevPos = I.curPos = bp;
  I.prevAngle = I.curAngle = r * kDegToRad;
  I.lastPos = p;
  I.lastRot = r;
}

void PhysicsWorld::Impl::StartSimulating(Body& body) {
  Body::Impl& I = *body.impl_;
  // The sync skips the pose of disabled bodies, so the object may have moved since. A body
  // simulated before resumes with its old velocity.
  TakeObjectPose(body);
  if (!I.everSimulated) {
    I.b->SetLinearVelocity(b2Vec2(0, 0));
    I.b->SetAngularVelocity(0);
    I.everSimulated = true;
  }
  I.b->SetEnabled(true);
  I.b->SetAwake(true);
}

void PhysicsWorld::Impl::StopSimulating(Body& body) {
  Body::Impl& I = *body.impl_;
  DropJointsOf(I.b);
  I.b->SetEnabled(false);
}

void PhysicsWorld::Impl::ApplyMass(Body& body) {
  // The body's mass is spread over its shapes by area.
  b2Body* b = body.impl_->b;
  // At density 1 a shape's mass equals its area. With mass 6 and boxes of area 2 and 1, the
  // density is 2 and the boxes weigh 4 and 2. Sensors count as well.
  float area = 0;
  for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
    b2MassData md;
    f->GetShape()->ComputeMass(&md, 1);
    area += md.mass;
  }
  // Without shapes there is nothing to carry the mass; mass_ waits for the next attach.
  if (area <= 0) return;
  float density = std::max(body.mass_, 0.f) / area;
  for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->SetDensity(density);
  // SetDensity alone leaves the body's mass as it was until this recomputes it.
  b->ResetMassData();
}

}  // namespace wz
