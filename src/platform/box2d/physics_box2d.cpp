// The physics world: one b2World, the sync between scene objects and bodies
// around each step, and the delivery of contact and sensor events.
#include <algorithm>
#include <cmath>

#include "platform/box2d/physics_impl.h"

namespace wz {
namespace {

// Runs a b2World in step with the scene. Step first pulls layer, scale and pose changes from the
// objects into Box2D and builds waiting joints, then simulates, writes the new poses back, and
// finally hands queued contact and sensor events to components. Each component's impl_ ties it to
// its Box2D part, whose user data points back at the component. The pose last written or taken is
// remembered per body, and a difference from it means that game code moved the object. Callbacks
// run after the simulation, when the b2World is no longer locked.
constexpr float kTeleportTolerance = 1e-5f;
// Springs have no upper limit in practice; a finite one keeps the solver's
// bias term finite.
constexpr float kLongestSpring = 1000.f;
// Shapes never collapse to nothing (a merge result starts small).
constexpr float kSmallestExtent = 0.001f;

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

// An object's world pose, computed the way Transform does it but in one walk
// up the parents and without trigonometry for unrotated parents.
struct Pose {
  Vec2 pos;
  float rot;
  Vec2 scale;
};

// Scale applies first, then rotation, then the parent's position. An unrotated parent at (10, 0)
// with scale 2 puts a child at local (1, 3) at (12, 6).
Pose ChildPose(const Pose& parent, const Transform& t) {
  Vec2 off{t.localPosition.x * parent.scale.x, t.localPosition.y * parent.scale.y};
  if (parent.rot != 0) off = Rotate(off, parent.rot);
  return {{parent.pos.x + off.x, parent.pos.y + off.y},
          parent.rot + t.localRotation,
          {parent.scale.x * t.localScale.x, parent.scale.y * t.localScale.y}};
}

Pose WorldPose(const SceneObject& o) {
  const Transform& t = o.transform;
  if (SceneObject* parent = o.parent()) return ChildPose(WorldPose(*parent), t);
  return {{t.localPosition.x, t.localPosition.y}, t.localRotation, {t.localScale.x, t.localScale.y}};
}

// The same numbers the pre-step sync compares against.
Vec2 AbsScale(const SceneObject& o) {
  // Mirrored objects have a negative scale, which shapes cannot use. SyncBeforeStep compares
  // scales exactly, so a value computed another way could cause a reshape in every step.
  Vec2 s = WorldPose(o).scale;
  return {std::fabs(s.x), std::fabs(s.y)};
}

// The collider's shape at the given |scale|, written into one of the two.
b2Shape* MakeShape(const Collider& c, Vec2 s, b2CircleShape& circle, b2PolygonShape& box) {
  Vec2 off = c.offset();
  if (auto* cs = dynamic_cast<const CircleShape*>(&c)) {
    // One factor for both axes keeps the circle round and its offset in proportion.
    float k = std::max(s.x, s.y);
    circle.m_radius = std::max(cs->radius() * k, kSmallestExtent);
    circle.m_p.Set(off.x * k, off.y * k);
    return &circle;
  }
  Vec2 size{1, 1};
  if (auto* bs = dynamic_cast<const BoxShape*>(&c)) size = bs->size();
  // The arguments are half the scaled width and height, followed by the box centre in body space.
  box.SetAsBox(std::max(std::fabs(size.x) * s.x * 0.5f, kSmallestExtent),
               std::max(std::fabs(size.y) * s.y * 0.5f, kSmallestExtent), b2Vec2(off.x * s.x, off.y * s.y),
               0);
  return &box;
}

b2Filter FilterFor(int layer) {
  b2Filter f;
  f.categoryBits = layers::Category(layer);
  f.maskBits = layers::Mask(layer);
  return f;
}

template <class T>
T* FromUser(uintptr_t p) {
  return reinterpret_cast<T*>(p);
}

}  // namespace

// ---------------------------------------------------------------- world

PhysicsWorld::Impl::Impl() : world(b2Vec2(0, -9.81f)) {
  world.SetContactListener(this);
  // Taking the current version means the first step does not refilter fixtures that were built
  // with this very matrix.
  matrixVersion = layers::MatrixVersion();
  events.reserve(256);
  delivering.reserve(256);
  receivers.reserve(16);
}

PhysicsWorld::Impl::~Impl() {
  // The b2World goes with us: components forget their Box2D parts quietly.
  for (b2Joint* j = world.GetJointList(); j; j = j->GetNext())
    if (Joint* owner = FromUser<Joint>(j->GetUserData().pointer)) owner->impl_.reset();
  // Made joints were reached through the b2World's list above. The waiting ones are known only to
  // pending, so both walks are needed.
  for (Joint* j : pending) j->impl_.reset();
  for (Collider* c : colliders) c->impl_.reset();
  for (Body* b : bodies) b->impl_.reset();
  world.SetContactListener(nullptr);
}

void PhysicsWorld::Impl::Record(b2Contact* c, bool begin) {
  b2Fixture* fa = c->GetFixtureA();
  b2Fixture* fb = c->GetFixtureB();
  // Events are queued because Box2D calls its listener while the world is locked, when bodies and
  // fixtures may not be created or destroyed.
  ContactEvent& e = events.emplace_back();
  e.a = FromUser<Collider>(fa->GetUserData().pointer);
  e.b = FromUser<Collider>(fb->GetUserData().pointer);
  e.bodyA = FromUser<Body>(fa->GetBody()->GetUserData().pointer);
  e.bodyB = FromUser<Body>(fb->GetBody()->GetUserData().pointer);
  // A pair with at least one sensor has no collision manifold to read, so these events leave point
  // and normal unset.
  if (fa->IsSensor() || fb->IsSensor()) {
    e.kind = begin ? ContactEvent::Kind::SensorEnter : ContactEvent::Kind::SensorLeave;
    return;
  }
  e.kind = begin ? ContactEvent::Kind::Begin : ContactEvent::Kind::End;
  // A contact that ends has usually lost its points already, so a place for the event has to be
  // estimated below.
  if (c->GetManifold()->pointCount > 0) {
    b2WorldManifold wm;
    c->GetWorldManifold(&wm);
    e.point = FromB2(wm.points[0]);
    e.normal = FromB2(wm.normal);
  } else {
    // Midway between the mass centres, with the normal from A to B: centres (0, 0) and (2, 0) give
    // point (1, 0) and normal (1, 0). Coinciding centres leave the normal at zero.
    b2Vec2 ca = fa->GetBody()->GetWorldCenter(), cb = fb->GetBody()->GetWorldCenter();
    e.point = FromB2(0.5f * (ca + cb));
    b2Vec2 n = cb - ca;
    n.Normalize();
    e.normal = FromB2(n);
  }
}

// ---------------------------------------------------------------- bodies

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
  // The slot number lets RemoveBody take the body out without searching the list.
  I.index = int(bodies.size());
  bodies.push_back(&body);
  I.everSimulated = body.simulated_;
  I.prevPos = I.curPos = d.position;
  I.prevAngle = I.curAngle = d.angle;
  // Starting with the object's own pose keeps the next sync from taking the new body for a moved
  // one.
  I.lastPos = p;
  I.lastRot = r;
  for (Collider* c : body.object()->GetComponents<Collider>())
    if (c->impl_ && !c->impl_->fixture) Attach(*c, body);
  // Attach uses density 1 as a placeholder; the real density needs the area of all the shapes
  // together.
  ApplyMass(body);
}

void PhysicsWorld::Impl::RemoveBody(Body& body, bool quiet) {
  Body::Impl& I = *body.impl_;
  // The earlier value is restored afterwards, so a removal inside a quiet one does not lift
  // suppress too soon.
  bool was = suppress;
  suppress = was || quiet;
  DropJointsOf(I.b);
  for (b2Fixture* f = I.b->GetFixtureList(); f;) {
    // Read before DestroyFixture frees f.
    b2Fixture* next = f->GetNext();
    if (Collider* c = FromUser<Collider>(f->GetUserData().pointer); c && c->impl_) {
      // The collider itself stays listed in the world, so a later body on its object can attach it
      // again.
      c->impl_->fixture = nullptr;
      c->impl_->body = nullptr;
    }
    I.b->DestroyFixture(f);
    f = next;
  }
  world.DestroyBody(I.b);
  suppress = was;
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
  I.prevPos = I.curPos = bp;
  I.prevAngle = I.curAngle = r * kDegToRad;
  // Recorded in the object's units, degrees included, since that is what the sync compares.
  I.lastPos = p;
  I.lastRot = r;
}

void PhysicsWorld::Impl::StartSimulating(Body& body) {
  Body::Impl& I = *body.impl_;
  // The pose goes in before the body is enabled, so its broad-phase boxes are created at the new
  // place.
  TakeObjectPose(body);
  // Velocity is cleared on the first start only; a body that was paused and resumed goes on with
  // the velocity it had.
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
  // A disabled body cannot hold joints here: they go back to pending, and TryCreate refuses them
  // until both bodies are simulated again.
  DropJointsOf(I.b);
  I.b->SetEnabled(false);
}

void PhysicsWorld::Impl::ApplyMass(Body& body) {
  // The body's mass is spread over its shapes by area.
  b2Body* b = body.impl_->b;
  float area = 0;
  for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
    b2MassData md;
    f->GetShape()->ComputeMass(&md, 1);
    area += md.mass;
  }
  // Without shapes there is nothing to spread the mass over, and the division below would fail.
  if (area <= 0) return;
  float density = std::max(body.mass_, 0.f) / area;
  for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->SetDensity(density);
  // SetDensity does not touch the body's mass; this call recomputes mass, centre and inertia from
  // the shapes.
  b->ResetMassData();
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
  Vec2 d{p.x - pp.pos.x, p.y - pp.pos.y};
  // Undoes ChildPose in reverse order: position, rotation, then scale. World (12, 6) under an
  // unrotated parent at (10, 0) with scale 2 gives local (1, 3).
  if (pp.rot != 0) d = Rotate(d, -pp.rot);
  // A parent flattened to zero scale has no inverse, so the local coordinate becomes 0.
  t.localPosition.x = pp.scale.x != 0 ? d.x / pp.scale.x : 0;
  t.localPosition.y = pp.scale.y != 0 ? d.y / pp.scale.y : 0;
  t.localRotation = deg - pp.rot;
  // Remember the pose as it reads back, rounding and all.
  Pose now = ChildPose(pp, t);
  // Dividing and multiplying again can shift a float by more than the teleport tolerance, and
  // storing p itself could then look like a move by game code.
  body.impl_->lastPos = now.pos;
  body.impl_->lastRot = now.rot;
}

// ---------------------------------------------------------------- colliders

void PhysicsWorld::Impl::AddCollider(Collider& c) {
  c.impl_->world = this;
  c.impl_->index = int(colliders.size());
  colliders.push_back(&c);
  Body* body = c.object()->GetComponent<Body>();
  if (body && body->impl_) {
    Attach(c, *body);
    ApplyMass(*body);
  }
}

void PhysicsWorld::Impl::RemoveCollider(Collider& c, bool quiet) {
  Collider::Impl& ci = *c.impl_;
  if (ci.fixture) {
    Body* body = ci.body;
    bool was = suppress;
    suppress = was || quiet;
    Detach(c);
    suppress = was;
    // The mass is spread again over the shapes that are left.
    if (body && body->impl_) ApplyMass(*body);
  }
  Collider* last = colliders.back();
  colliders[size_t(ci.index)] = last;
  last->impl_->index = ci.index;
  colliders.pop_back();
  c.impl_.reset();
}

void PhysicsWorld::Impl::Attach(Collider& c, Body& body) {
  Collider::Impl& ci = *c.impl_;
  const SceneObject& o = *c.object();
  Vec2 s = AbsScale(o);
  b2CircleShape circle;
  b2PolygonShape box;
  b2FixtureDef fd;
  fd.shape = MakeShape(c, s, circle, box);
  fd.friction = c.friction_;
  fd.restitution = c.bounciness_;
  fd.isSensor = c.sensor_;
  fd.density = 1;
  fd.filter = FilterFor(o.layer());
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  ci.fixture = body.impl_->b->CreateFixture(&fd);
  ci.body = &body;
  ci.builtLayer = o.layer();
  // Kept for the pre-step sync, which rebuilds the shape when the object's scale no longer equals
  // this.
  ci.builtScale = s;
}

void PhysicsWorld::Impl::Detach(Collider& c) {
  Collider::Impl& ci = *c.impl_;
  ci.fixture->GetBody()->DestroyFixture(ci.fixture);
  ci.fixture = nullptr;
  ci.body = nullptr;
}

void PhysicsWorld::Impl::Reshape(Collider& c) {
  Collider::Impl& ci = *c.impl_;
  if (!ci.fixture) return;
  ci.builtScale = AbsScale(*c.object());
  b2CircleShape circle;
  b2PolygonShape box;
  // made points at circle or box, which tells the tests below which of the two was filled.
  b2Shape* made = MakeShape(c, ci.builtScale, circle, box);
  b2Shape* shape = ci.fixture->GetShape();
  if (shape->GetType() == b2Shape::e_circle && made == &circle)
    *static_cast<b2CircleShape*>(shape) = circle;
  else if (shape->GetType() == b2Shape::e_polygon && made == &box)
    *static_cast<b2PolygonShape*>(shape) = box;
  // Re-posing the body in place refreshes its broad-phase boxes; touching
  // contacts carry on, so a growing shape does not re-send its contacts.
  b2Body* b = ci.fixture->GetBody();
  b->SetTransform(b->GetPosition(), b->GetAngle());
  if (b->IsEnabled()) b->SetAwake(true);
  if (ci.body) ApplyMass(*ci.body);
}

void PhysicsWorld::Impl::Refilter(Collider& c) {
  Collider::Impl& ci = *c.impl_;
  if (!ci.fixture) return;
  // Noted before the filter is set, so the next sync finds the layer up to date.
  ci.builtLayer = c.object()->layer();
  ci.fixture->SetFilterData(FilterFor(ci.builtLayer));
}

// ---------------------------------------------------------------- joints

void PhysicsWorld::Impl::AddJoint(Joint& j) {
  j.impl_->world = this;
  MarkPending(j);
}

void PhysicsWorld::Impl::RemoveJoint(Joint& j) {
  if (j.impl_->joint) {
    world.DestroyJoint(j.impl_->joint);
    j.impl_->joint = nullptr;
  }
  UnmarkPending(j);
  j.impl_.reset();
}

void PhysicsWorld::Impl::MarkPending(Joint& j) {
  if (j.impl_->pending >= 0) return;
  j.impl_->pending = int(pending.size());
  pending.push_back(&j);
}

void PhysicsWorld::Impl::UnmarkPending(Joint& j) {
  int i = j.impl_->pending;
  if (i < 0) return;
  Joint* last = pending.back();
  pending[size_t(i)] = last;
  // Entries know their own slot, so the one moved into the gap must be renumbered.
  last->impl_->pending = i;
  pending.pop_back();
  j.impl_->pending = -1;
}

void PhysicsWorld::Impl::DropJoint(Joint& j) {
  if (!j.impl_ || !j.impl_->joint) return;
  world.DestroyJoint(j.impl_->joint);
  j.impl_->joint = nullptr;
  MarkPending(j);
}

void PhysicsWorld::Impl::DropJointsOf(b2Body* b) {
  for (b2JointEdge* e = b->GetJointList(); e;) {
    b2Joint* bj = e->joint;
    e = e->next;
    if (Joint* j = FromUser<Joint>(bj->GetUserData().pointer))
      DropJoint(*j);
    else
      world.DestroyJoint(bj);
  }
}

bool PhysicsWorld::Impl::TryCreate(Joint& j, bool keepLength) {
  Body* own = j.object()->GetComponent<Body>();
  Body* other = j.connectedBody.get();
  // The other body may have been destroyed, or may not be in the world yet; both cases return
  // false and the joint keeps waiting.
  if (!own || !other || own == other || !own->impl_ || !other->impl_) return false;
  if (!own->simulated_ || !other->simulated_) return false;
  b2Body* A = own->impl_->b;
  b2Body* B = other->impl_->b;
  b2Joint* made = nullptr;
  if (auto* s = dynamic_cast<SpringJoint*>(&j)) {
    b2DistanceJointDef d;
    d.bodyA = A;
    d.bodyB = B;
    if (!s->autoConfigureConnectedAnchor) {
      d.localAnchorA = ToB2(s->anchor);
      d.localAnchorB = ToB2(s->connectedAnchor);
    }
    if (!keepLength)
      s->restLength_ = b2Distance(A->GetWorldPoint(d.localAnchorA), B->GetWorldPoint(d.localAnchorB));
    float fraction = std::clamp(s->minLengthFraction, 0.f, 0.99f);
    // Never Initialize(): it sets min == max, a rod that ignores the spring.
    d.length = s->restLength_;
    d.minLength = s->restLength_ * fraction;
    d.maxLength = kLongestSpring;
    // After the shapes exist: the stiffness is read from the masses.
    b2LinearStiffness(d.stiffness, d.damping, s->frequency_, s->dampingRatio_, A, B);
    d.collideConnected = j.collideConnected_;
    d.userData.pointer = reinterpret_cast<uintptr_t>(&j);
    made = world.CreateJoint(&d);
  } else if (auto* h = dynamic_cast<HingeJoint*>(&j)) {
    b2RevoluteJointDef d;
    d.bodyA = A;
    d.bodyB = B;
    d.localAnchorA = ToB2(h->anchor);
    d.localAnchorB = h->autoConfigureConnectedAnchor ? B->GetLocalPoint(A->GetWorldPoint(d.localAnchorA))
                                                     : ToB2(h->connectedAnchor);
    d.referenceAngle = B->GetAngle() - A->GetAngle();
    d.collideConnected = j.collideConnected_;
    d.userData.pointer = reinterpret_cast<uintptr_t>(&j);
    made = world.CreateJoint(&d);
  } else {
    return false;
  }
  j.impl_->joint = made;
  return true;
}

void PhysicsWorld::Impl::UpdateSpring(SpringJoint& s) {
  if (!s.impl_ || !s.impl_->joint) return;
  auto* dj = static_cast<b2DistanceJoint*>(s.impl_->joint);
  float k = 0, c = 0;
  b2LinearStiffness(k, c, s.frequency_, s.dampingRatio_, dj->GetBodyA(), dj->GetBodyB());
  dj->SetStiffness(k);
  dj->SetDamping(c);
  // A sleeping pair would not feel the new stiffness until something else woke it.
  dj->GetBodyA()->SetAwake(true);
}

void PhysicsWorld::Impl::Reconnect(Joint& j) {
  if (!j.impl_ || !j.impl_->joint) return;
  // Dropping also marks the joint as pending, so if it cannot be rebuilt now the next step tries
  // again.
  DropJoint(j);
  if (TryCreate(j, true)) UnmarkPending(j);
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
      // Refilter and Reshape edit the fixture in place, so the list being walked stays intact.
      if (refilterAll || o.layer() != c->impl_->builtLayer) Refilter(*c);
      if (scale != c->impl_->builtScale) Reshape(*c);
    }
    // Shapes of disabled bodies are kept up to date above, but their pose is not: StartSimulating
    // reads it when they come back.
    if (!I.b->IsEnabled()) continue;
    // Positions are compared in world space, so moving a parent also carries its child bodies
    // along. An x that differs by 0.001 counts as a move, while rounding below 0.00001 does not.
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
  // Compacts in one pass without reordering: if the first of A, B, C can be made, B and C move to
  // slots 0 and 1 with matching indices.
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
    if (b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
    if (!b->IsAwake()) {
      // Asleep: nothing moved; stop blending towards the old pose.
      I.prevPos = I.curPos;
      I.prevAngle = I.curAngle;
      continue;
    }
    // The last result becomes the start of the next blend, so these copies must come before the
    // new pose is read.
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
  // Handles are stored instead of plain pointers, so a component destroyed by an earlier callback
  // reads as null below.
  for (auto& c : obj->components()) receivers.emplace_back(c.get());
  for (auto& h : receivers) {
    Component* c = h.get();
    // Checked just before each call, since an earlier receiver may have switched this one off.
    if (!c || !c->isActiveAndEnabled()) continue;
    switch (e.kind) {
      case ContactEvent::Kind::Begin:
        // Begin and End events come with a contact; sensor events pass null for it and use other
        // instead.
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
    // If either collider was destroyed after the event was recorded, neither side hears of it.
    if (!a || !b) continue;
    bool sensor = e.kind == ContactEvent::Kind::SensorEnter || e.kind == ContactEvent::Kind::SensorLeave;
    Contact ca{a, b, e.bodyA.get(), e.bodyB.get(), e.point, e.normal};
    SendToObject(a->object(), e, sensor ? nullptr : &ca, b);
    // The first object's callbacks may have destroyed either collider, so both handles are read
    // again before the second object is told.
    a = e.a.get();
    b = e.b.get();
    if (!a || !b) continue;
    // Each receiver finds itself first and the other second, so the normal is flipped to match:
    // (1, 0) for a becomes (-1, 0) for b.
    Contact cb{b, a, e.bodyB.get(), e.bodyA.get(), e.point, -e.normal};
    SendToObject(b->object(), e, sensor ? nullptr : &cb, a);
  }
  delivering.clear();
}

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

Vec2 PhysicsWorld::gravity() const { return FromB2(impl_->world.GetGravity()); }
void PhysicsWorld::SetGravity(Vec2 g) { impl_->world.SetGravity(ToB2(g)); }

void PhysicsWorld::Step(float dt) {
  impl_->SyncBeforeStep();
  impl_->world.Step(dt, velocityIterations, positionIterations);
  // Poses are written before events go out, so callbacks see objects where this step left them.
  impl_->WriteAfterStep();
  impl_->Deliver();
}

void PhysicsWorld::Interpolate(float alpha) {
  for (Body* body : impl_->bodies) {
    if (!body->interpolate_) continue;
    Body::Impl& I = *body->impl_;
    if (I.b->GetType() == b2_staticBody || !I.b->IsEnabled()) continue;
    // An alpha of 0 shows the previous step and 1 the latest: from x = 2 to x = 4, alpha 0.25
    // gives 2.5. Only the transform changes; the b2Body keeps its simulated pose.
    b2Vec2 p = I.prevPos + alpha * (I.curPos - I.prevPos);
    float a = I.prevAngle + alpha * (I.curAngle - I.prevAngle);
    // Counted as written, so the blend is not taken for a teleport.
    impl_->WritePose(*body, p, a);
  }
}

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
// Counts joints that exist in Box2D; pending ones are left out.
size_t PhysicsWorld::jointCount() const { return size_t(impl_->world.GetJointCount()); }

}  // namespace wz
