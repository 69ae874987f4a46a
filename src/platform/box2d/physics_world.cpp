// The physics world: one b2World, the sync between scene objects and bodies
// around each step, and the delivery of contact and sensor events.
#include <algorithm>
#include <cmath>

#include "platform/box2d/physics_impl.h"

namespace wz {
namespace {

// Runs the cycle around the Box2D step: undo any drawing blend, carry object changes into the
// bodies, step, write the poses back, then deliver events. The two sides are tied by lastPos and
// lastRot, the pose as last written or read; a difference above this tolerance means that game
// code moved the object, and its body is teleported. Contact callbacks just queue events while
// Box2D is working, and components hear of them after the step. Interpolate overwrites transforms
// for drawing, and EndInterpolation puts the real ones back.
constexpr float kTeleportTolerance = 1e-5f;

}  // namespace

// ---------------------------------------------------------------- world

PhysicsWorld::Impl::Impl() : world(b2Vec2(0, -9.81f)) {
  world.SetContactListener(this);
  matrixVersion = layers::MatrixVersion();
  events.reserve(256);
  delivering.reserve(256);
  receivers.reserve(16);
}

// Components may outlive the world. With impl_ reset, their own destructors skip the call into it.
PhysicsWorld::Impl::~Impl() {
  // The b2World goes with us: components forget their Box2D parts quietly.
  for (b2Joint* j = world.GetJointList(); j; j = j->GetNext())
    if (Joint* owner = FromUser<Joint>(j->GetUserData().pointer)) owner->impl_.reset();
  for (Joint* j : pending) j->impl_.reset();
  for (Collider* c : colliders) c->impl_.reset();
  for (Body* b : bodies) b->impl_.reset();
  world.SetContactListener(nullptr);
}

void PhysicsWorld::Impl::Record(b2Contact* c, bool begin) {
  b2Fixture* fa = c->GetFixtureA();
  b2Fixture* fb = c->GetFixtureB();
  ContactEvent& e = events.emplace_back();
  // Events keep handles, not pointers, because a component may be destroyed between this moment
  // and the delivery.
  e.a = FromUser<Collider>(fa->GetUserData().pointer);
  e.b = FromUser<Collider>(fb->GetUserData().pointer);
  e.bodyA = FromUser<Body>(fa->GetBody()->GetUserData().pointer);
  e.bodyB = FromUser<Body>(fb->GetBody()->GetUserData().pointer);
  // Sensor events carry no point or normal, as sensors produce no manifold.
  if (fa->IsSensor() || fb->IsSensor()) {
    e.kind = begin ? ContactEvent::Kind::SensorEnter : ContactEvent::Kind::SensorLeave;
    return;
  }
  e.kind = begin ? ContactEvent::Kind::Begin : ContactEvent::Kind::End;
  if (c->GetManifold()->pointCount > 0) {
    b2WorldManifold wm;
    c->GetWorldManifold(&wm);
    e.point = FromB2(wm.points[0]);
    e.normal = FromB2(wm.normal);
  } else {
    // A contact that ends has usually lost its points, so the middle between the centres of mass
    // is used: centres (0, 0) and (4, 0) give point (2, 0) and normal (1, 0).
    b2Vec2 ca = fa->GetBody()->GetWorldCenter(), cb = fb->GetBody()->GetWorldCenter();
    e.point = FromB2(0.5f * (ca + cb));
    b2Vec2 n = cb - ca;
    n.Normalize();
    e.normal = FromB2(n);
  }
}

void PhysicsWorld::Impl::WritePose(Body& body, b2Vec2 p, float angle) {
  Transform& t = body.object()->transform;
  float deg = angle * kRadToDeg;
  SceneObject* parent = t.parent();
  if (!parent) {
    t.localPosition.x = p.x;
    t.localPosition.y = p.y;
    t.localRotation = deg;
    body.impl_->lastPos = {p.x, p.y};
    body.impl_->lastRot = deg;
    return;
  }
  // World pose into the parent's space: a child body moves on its own.
  Pose pp = WorldPose(*parent);
  // The reverse of ChildPose: subtract, unrotate, unscale. With an unrotated parent at x 10 and
  // scale 2, world x 14 becomes local x 2. A parent scale of 0 cannot be undone, so that axis gets
  // 0.
  Vec2 d{p.x - pp.pos.x, p.y - pp.pos.y};
  if (pp.rot != 0) d = Rotate(d, -pp.rot);
  t.localPosition.x = pp.scale.x != 0 ? d.x / pp.scale.x : 0;
  t.localPosition.y = pp.scale.y != 0 ? d.y / pp.scale.y : 0;
  t.localRotation = deg - pp.rot;
  // Remember the pose as it reads back, rounding and all.
  Pose now = ChildPose(pp, t);
  body.impl_->lastPos = now.pos;
  body.impl_->lastRot = now.rot;
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::Impl::SyncBeforeStep() {
  uint32_t version = layers::MatrixVersion();
  bool refilterAll = version != matrixVersion;
  matrixVersion = version;
  // One walk over the bodies: their shapes follow the object's layer and
  // scale, and game code that moved a simulated object teleports its body.
  for (Body* body : bodies) {
    Body::Impl& I = *body->impl_;
    const SceneObject& o = *body->object();
    Pose pose = WorldPose(o);
    Vec2 scale{std::fabs(pose.scale.x), std::fabs(pose.scale.y)};
    for (b2Fixture* f = I.b->GetFixtureList(); f; f = f->GetNext()) {
      Collider* c = FromUser<Collider>(f->GetUserData().pointer);
      // Each fixture is refiltered when the matrix changed, or by itself when its object switched
      // layers.
      if (refilterAll || o.layer() != c->impl_->builtLayer) Refilter(*c);
      if (scale != c->impl_->builtScale) Reshape(*c);
    }
    // Disabled bodies follow layer and scale but not the pose, which StartSimulating takes over
    // when they return.
    if (!I.b->IsEnabled()) continue;
    if (std::fabs(pose.pos.x - I.lastPos.x) > kTeleportTolerance ||
        std::fabs(pose.pos.y - I.lastPos.y) > kTeleportTolerance ||
        std::fabs(pose.rot - I.lastRot) > kTeleportTolerance) {
      TakeObjectPose(*body);
      I.b->SetAwake(true);
    }
  }
  // Joints are made in the order they were enabled, and the ones still
  // waiting keep theirs.
  size_t kept = 0;
  // Compacts the list in place: if B of A, B, C gets its joint, A keeps slot 0 and C moves to slot
  // 1. As kept never passes i, no unread entry is overwritten.
  for (size_t i = 0; i < pending.size(); ++i) {
    Joint* j = pending[i];
    if (TryCreate(*j)) {
      j->impl_->pending = -1;
    } else {
      j->impl_->pending = int(kept);
      pending[kept++] = j;
    }
  }
  pending.resize(kept);
}

void PhysicsWorld::Impl::WriteAfterStep() {
  for (Body* body : bodies) {
    Body::Impl& I = *body->impl_;
    b2Body* b = I.b;
    // Static bodies are not moved by the step, and a disabled one leaves its object to game code.
    if (b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
    if (!b->IsAwake()) {
      // Asleep: nothing moved; stop blending towards the old pose.
      I.prevPos = I.curPos;
      I.prevAngle = I.curAngle;
      continue;
    }
    // The last result becomes the start of the blend before the new pose is read; the other way
    // round both would be equal and the motion would not be smoothed.
    I.prevPos = I.curPos;
    I.prevAngle = I.curAngle;
    I.curPos = b->GetPosition();
    I.curAngle = b->GetAngle();
    WritePose(*body, I.curPos, I.curAngle);
  }
}

void PhysicsWorld::Impl::SendToObject(SceneObject* obj, const ContactEvent& e, const Contact* contact,
                                      Collider* other) {
  // A callback may add, remove or destroy components: walk a snapshot.
  receivers.clear();
  // A component added by one of these callbacks does not receive the current event.
  for (auto& c : obj->components()) receivers.emplace_back(c.get());
  for (auto& h : receivers) {
    Component* c = h.get();
    // Checked at each turn, since an earlier receiver may have destroyed or disabled this one.
    if (!c || !c->isActiveAndEnabled()) continue;
    switch (e.kind) {
      case ContactEvent::Kind::Begin:
        c->OnContactBegin(*contact);
        break;
      case ContactEvent::Kind::End:
        c->OnContactEnd(*contact);
        break;
      case ContactEvent::Kind::SensorEnter:
        c->OnSensorEnter(other);
        break;
      case ContactEvent::Kind::SensorLeave:
        c->OnSensorLeave(other);
        break;
    }
  }
}

void PhysicsWorld::Impl::Deliver() {
  if (events.empty()) return;
  // Events raised by the callbacks themselves wait for the next step.
  std::swap(events, delivering);
  for (const ContactEvent& e : delivering) {
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    // An event is dropped when either collider no longer exists.
    if (!a || !b) continue;
    bool sensor = e.kind == ContactEvent::Kind::SensorEnter || e.kind == ContactEvent::Kind::SensorLeave;
    Contact ca{a, b, e.bodyA.get(), e.bodyB.get(), e.point, e.normal};
    SendToObject(a->object(), e, sensor ? nullptr : &ca, b);
    // The handles are read again because the callbacks on the first object may have destroyed
    // either collider.
    a = e.a.get();
    b = e.b.get();
    if (!a || !b) continue;
    // The second object gets the mirrored view, with the normal turned round so that it again
    // points from the receiver towards the other.
    Contact cb{b, a, e.bodyB.get(), e.bodyA.get(), e.point, -e.normal};
    SendToObject(b->object(), e, sensor ? nullptr : &cb, a);
  }
  // Clearing keeps the capacity, so the two swapped vectors go on reusing their memory.
  delivering.clear();
}

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

Vec2 PhysicsWorld::gravity() const { return FromB2(impl_->world.GetGravity()); }
void PhysicsWorld::SetGravity(Vec2 g) { impl_->world.SetGravity(ToB2(g)); }
void PhysicsWorld::SetAllowSleeping(bool on) { impl_->world.SetAllowSleeping(on); }

void PhysicsWorld::Step(float dt) {
  // Must come first, so that the sync and the game's callbacks see real poses, not drawn ones.
  EndInterpolation();
  impl_->SyncBeforeStep();
  impl_->world.Step(dt, velocityIterations, positionIterations);
  impl_->WriteAfterStep();
  // Runs once Box2D has finished stepping and the transforms are up to date, so callbacks may
  // create or destroy bodies, which Box2D forbids during a step.
  impl_->Deliver();
}

void PhysicsWorld::Interpolate(float alpha) {
  // Without this a second call before the next step would save the blended pose as the real one.
  EndInterpolation();
  for (Body* body : impl_->bodies) {
    if (!body->interpolate_) continue;
    Body::Impl& I = *body->impl_;
    if (I.b->GetType() == b2_staticBody || !I.b->IsEnabled()) continue;
    const Transform& t = body->object()->transform;
    impl_->blended.push_back({body, t.localPosition, t.localRotation, I.lastPos, I.lastRot});
    // With alpha 0.25, a body going from x 2 to x 4 is drawn at 2.5.
    b2Vec2 p = I.prevPos + alpha * (I.curPos - I.prevPos);
    float a = I.prevAngle + alpha * (I.curAngle - I.prevAngle);
    // Counted as written, so the blend is not taken for a teleport.
    impl_->WritePose(*body, p, a);
  }
}

void PhysicsWorld::EndInterpolation() {
  // Drawing moves nothing and destroys nothing: every body is still there.
  for (const Impl::Blended& b : impl_->blended) {
    Transform& t = b.body->object()->transform;
    t.localPosition = b.localPosition;
    t.localRotation = b.localRotation;
    // The remembered pose goes back together with the transform; otherwise the next sync would
    // take the difference for a move by game code.
    b.body->impl_->lastPos = b.lastPos;
    b.body->impl_->lastRot = b.lastRot;
  }
  impl_->blended.clear();
}

uint64_t PhysicsWorld::StateHash() const {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the bits
  auto mix = [&](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
  };
  // Bodies are mixed in list order, so equal states in a different order give a different hash.
  // The exact float bits count, so even a rounding difference shows.
  for (Body* body : impl_->bodies) {
    const b2Body* b = body->impl_->b;
    const b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
    const float values[6] = {p.x, p.y, b->GetAngle(), v.x, v.y, b->GetAngularVelocity()};
    // Awake is bit 0 and enabled is bit 1, so a body that is both gives 3.
    const uint8_t flags = uint8_t(b->IsAwake()) | uint8_t(b->IsEnabled()) << 1;
    mix(values, sizeof values);
    mix(&flags, 1);
  }
  return h;
}

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::awakeBodyCount() const {
  size_t n = 0;
  for (Body* body : impl_->bodies)
    if (b2Body* b = body->impl_->b; b->GetType() != b2_staticBody && b->IsEnabled() && b->IsAwake()) ++n;
  return n;
}

// Joints still waiting for their bodies are not counted.
size_t PhysicsWorld::jointCount() const { return size_t(impl_->world.GetJointCount()); }

}  // namespace wz
