// Joint, SpringJoint and HingeJoint: the component side of a b2Joint. The
// b2Joint exists only while both bodies are in the world and simulated; the
// world keeps the waiting ones and makes them before each step.
#include <algorithm>

#include "platform/box2d/physics_impl.h"
#include "platform/engine.h"

namespace wz {
namespace {
// Springs have no upper limit in practice; a finite one keeps the solver's
// bias term finite.
constexpr float kLongestSpring = 1000.f;
}  // namespace

Joint::Joint() = default;

Joint::Joint(const Joint&) = default;

Joint::~Joint() {
  if (impl_) impl_->world->RemoveJoint(*this);
}

void Joint::OnEnable() {
  if (impl_) return;
  impl_ = std::make_unique<Impl>();
  LiveWorld().AddJoint(*this);
}

void Joint::OnDisable() {
  if (impl_) impl_->world->RemoveJoint(*this);
}

void Joint::OnDestroy() {
  if (impl_) impl_->world->RemoveJoint(*this);
}

void Joint::SetCollideConnected(bool on) {
  // Box2D reads this flag when a joint is created, so a real change means building the joint anew;
  // a repeated value skips that work.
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

// ---------------------------------------------------------------- in the world

void PhysicsWorld::Impl::AddJoint(Joint& j) {
  j.impl_->world = this;
  // Even a joint whose bodies are both ready waits for the next step, so the order in which
  // components are enabled does not matter.
  MarkPending(j);
}

void PhysicsWorld::Impl::RemoveJoint(Joint& j) {
  if (j.impl_->joint) {
    world.DestroyJoint(j.impl_->joint);
    j.impl_->joint = nullptr;
  }
  // A joint is either made or pending; this does nothing for one that was made.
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
  last->impl_->pending = i;
  pending.pop_back();
  // Cleared after the swap on purpose: when j is itself the last entry, the line that renumbers
  // last has just written i into it.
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
    // The edge is stored inside the joint, so the walk must move on before the joint is destroyed.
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
  // Box2D does not allow a joint from a body to itself. Each false returned here leaves the joint
  // waiting, and SyncBeforeStep tries it again.
  if (!own || !other || own == other || !own->impl_ || !other->impl_) return false;
  if (!own->simulated_ || !other->simulated_) return false;
  b2Body* A = own->impl_->b;
  b2Body* B = other->impl_->b;
  b2Joint* made = nullptr;
  if (auto* s = dynamic_cast<SpringJoint*>(&j)) {
    b2DistanceJointDef d;
    d.bodyA = A;
    d.bodyB = B;
    // Otherwise both local anchors stay at the definition's default of (0, 0), so the spring runs
    // between the two body origins.
    if (!s->autoConfigureConnectedAnchor) {
      d.localAnchorA = ToB2(s->anchor);
      d.localAnchorB = ToB2(s->connectedAnchor);
    }
    // The length at creation becomes the rest length: anchors 3 apart give 3, and a
    // minLengthFraction of 0.5 then stops compression at 1.5. Reconnect passes true, so a
    // stretched spring does not take its stretched length as the new rest.
    if (!keepLength)
      s->restLength_ = b2Distance(A->GetWorldPoint(d.localAnchorA), B->GetWorldPoint(d.localAnchorB));
    // The cap of 0.99 leaves the spring some room to shorten below its rest length.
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
    // Picks the point of B that now lies on A's anchor, so nothing snaps together. With A at (0,
    // 0), B at (3, 0), both unrotated, and anchor (1, 0), B's anchor is (-2, 0).
    d.localAnchorB = h->autoConfigureConnectedAnchor ? B->GetLocalPoint(A->GetWorldPoint(d.localAnchorA))
                                                     : ToB2(h->connectedAnchor);
    // The current relative angle counts as the joint's zero angle.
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
  // Stiffness is reduced mass times (2 pi f) squared: two bodies of mass 2 at 1 Hz have reduced
  // mass 1 and stiffness about 39.5.
  b2LinearStiffness(k, c, s.frequency_, s.dampingRatio_, dj->GetBodyA(), dj->GetBodyB());
  dj->SetStiffness(k);
  dj->SetDamping(c);
  dj->GetBodyA()->SetAwake(true);
}

void PhysicsWorld::Impl::Reconnect(Joint& j) {
  if (!j.impl_ || !j.impl_->joint) return;
  DropJoint(j);
  // On failure the joint stays on the pending list, where DropJoint put it.
  if (TryCreate(j, true)) UnmarkPending(j);
}

}  // namespace wz
