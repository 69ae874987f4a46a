// Collider, CircleShape and BoxShape: the component side of a b2Fixture, and
// how the world attaches, reshapes and refilters fixtures.
#include <algorithm>

#include "platform/box2d/physics_impl.h"
#include "platform/engine.h"

namespace wz {
namespace {
// Shapes never collapse to nothing (a merge result starts small).
constexpr float kSmallestExtent = 0.001f;

// The collider's shape at the given |scale|, written into one of the two.
b2Shape* MakeShape(const Collider& c, Vec2 s, b2CircleShape& circle, b2PolygonShape& box) {
  Vec2 off = c.offset();
  if (auto* cs = dynamic_cast<const CircleShape*>(&c)) {
    // A circle cannot become an ellipse, so the larger axis wins: radius 0.5 at scale (2, 3)
    // becomes 1.5, and the offset is multiplied by 3 on both axes.
    float k = std::max(s.x, s.y);
    circle.m_radius = std::max(cs->radius() * k, kSmallestExtent);
    circle.m_p.Set(off.x * k, off.y * k);
    return &circle;
  }
  // A collider that is neither circle nor box gets a one by one box.
  Vec2 size{1, 1};
  if (auto* bs = dynamic_cast<const BoxShape*>(&c)) size = bs->size();
  // SetAsBox takes half extents: size (2, 1) at scale (1, 3) gives 1 and 1.5.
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
}  // namespace

Collider::Collider() = default;

Collider::Collider(const Collider&) = default;

Collider::~Collider() {
  if (impl_) impl_->world->RemoveCollider(*this, true);
}

void Collider::OnEnable() {
  if (impl_) return;
  impl_ = std::make_unique<Impl>();
  LiveWorld().AddCollider(*this);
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

// Without a fixture Reshape does nothing, and Attach reads the stored offset later.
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

// ---------------------------------------------------------------- in the world

void PhysicsWorld::Impl::AddCollider(Collider& c) {
  c.impl_->world = this;
  c.impl_->index = int(colliders.size());
  colliders.push_back(&c);
  // With no live body the collider just stays listed without a fixture until AddBody picks it up.
  Body* body = c.object()->GetComponent<Body>();
  if (body && body->impl_) {
    Attach(c, *body);
    ApplyMass(*body);
  }
}

void PhysicsWorld::Impl::RemoveCollider(Collider& c, bool quiet) {
  Collider::Impl& ci = *c.impl_;
  if (ci.fixture) {
    // Read before Detach, which clears ci.body; the body is needed afterwards to spread its mass
    // over the shapes that remain.
    Body* body = ci.body;
    bool was = suppress;
    suppress = was || quiet;
    Detach(c);
    suppress = was;
    if (body && body->impl_) ApplyMass(*body);
  }
  // The last collider fills the gap and takes over its index, so removal costs the same at any
  // list length but does not keep the order.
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
  // Both shapes can live on the stack because CreateFixture clones the one it is given.
  b2CircleShape circle;
  b2PolygonShape box;
  b2FixtureDef fd;
  fd.shape = MakeShape(c, s, circle, box);
  fd.friction = c.friction_;
  fd.restitution = c.bounciness_;
  fd.isSensor = c.sensor_;
  // Just a starting value: both callers run ApplyMass afterwards, which replaces it with the
  // density that yields the body's mass.
  fd.density = 1;
  fd.filter = FilterFor(o.layer());
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  ci.fixture = body.impl_->b->CreateFixture(&fd);
  ci.body = &body;
  // SyncBeforeStep compares the object with these two to find out when the fixture needs a new
  // filter or shape.
  ci.builtLayer = o.layer();
  ci.builtScale = s;
}

void PhysicsWorld::Impl::Detach(Collider& c) {
  Collider::Impl& ci = *c.impl_;
  // Needs a fixture, so callers check first. Destroying it ends its touching contacts at once
  // through EndContact, which is why RemoveCollider sets suppress around this call.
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
  b2Shape* made = MakeShape(c, ci.builtScale, circle, box);
  b2Shape* shape = ci.fixture->GetShape();
  // The pointer in made tells which local was filled. The fixture's shape is overwritten in its
  // own memory, so its type must match.
  if (shape->GetType() == b2Shape::e_circle && made == &circle)
    *static_cast<b2CircleShape*>(shape) = circle;
  else if (shape->GetType() == b2Shape::e_polygon && made == &box)
    *static_cast<b2PolygonShape*>(shape) = box;
  // Re-posing the body in place refreshes its broad-phase boxes; touching
  // contacts carry on, so a growing shape does not re-send its contacts.
  b2Body* b = ci.fixture->GetBody();
  b->SetTransform(b->GetPosition(), b->GetAngle());
  // A sleeping body would not react to its new size, for instance when it now overlaps a
  // neighbour.
  if (b->IsEnabled()) b->SetAwake(true);
  // The area has changed, so the density must change for the mass to stay the same.
  if (ci.body) ApplyMass(*ci.body);
}

void PhysicsWorld::Impl::Refilter(Collider& c) {
  Collider::Impl& ci = *c.impl_;
  if (!ci.fixture) return;
  ci.builtLayer = c.object()->layer();
  // Box2D also marks the existing contacts for filtering again, so a pair that may no longer
  // collide is let go in a later step.
  ci.fixture->SetFilterData(FilterFor(ci.builtLayer));
}

}  // namespace wz
