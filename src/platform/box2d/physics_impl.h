#pragma once
// Box2D state behind the physics components (box2d folder only).
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace wz {

namespace layers {
// Filter bits of a layer: its own bit and the row of layers it meets.
uint16_t Category(int layer);
uint16_t Mask(int layer);
// Bumped whenever the matrix changes, so live fixtures can be refiltered.
uint32_t MatrixVersion();
}  // namespace layers

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

// An object's world pose, computed the way Transform does it but in one walk
// up the parents and without trigonometry for unrotated parents.
struct Pose {
  Vec2 pos;
  float rot;
  Vec2 scale;
};

inline Pose ChildPose(const Pose& parent, const Transform& t) {
  Vec2 off{t.localPosition.x * parent.scale.x, t.localPosition.y * parent.scale.y};
  if (parent.rot != 0) off = Rotate(off, parent.rot);
  return {{parent.pos.x + off.x, parent.pos.y + off.y},
          parent.rot + t.localRotation,
          {parent.scale.x * t.localScale.x, parent.scale.y * t.localScale.y}};
}

inline Pose WorldPose(const SceneObject& o) {
  const Transform& t = o.transform;
  if (SceneObject* parent = o.parent()) return ChildPose(WorldPose(*parent), t);
  return {{t.localPosition.x, t.localPosition.y}, t.localRotation, {t.localScale.x, t.localScale.y}};
}

// The same numbers the pre-step sync compares against.
inline Vec2 AbsScale(const SceneObject& o) {
  Vec2 s = WorldPose(o).scale;
  return {std::fabs(s.x), std::fabs(s.y)};
}

// Our components ride in Box2D's user data.
template <class T>
T* FromUser(uintptr_t p) {
  return reinterpret_cast<T*>(p);
}

// Switched off or being destroyed: its contacts end without events.
inline bool Quiet(const Component& c) {
  return !c.object()->activeInHierarchy() || c.object()->isDestroyed();
}

struct ContactEvent {
  enum class Kind : uint8_t { Begin, End, SensorEnter, SensorLeave };
  Kind kind;
  Handle<Collider> a, b;
  Handle<Body> bodyA, bodyB;
  Vec2 point, normal;  // normal from a towards b
};

struct Body::Impl {
  PhysicsWorld::Impl* world = nullptr;
  b2Body* b = nullptr;
  int index = -1;  // in the world's body list
  // The object's world pose as it read right after we last wrote or read it,
  // so game code moving the object shows up as a difference.
  Vec2 lastPos;
  float lastRot = 0;
  // Step poses for draw-time blending.
  b2Vec2 prevPos{0, 0}, curPos{0, 0};
  float prevAngle = 0, curAngle = 0;
  bool everSimulated = false;
};

struct Collider::Impl {
  PhysicsWorld::Impl* world = nullptr;
  b2Fixture* fixture = nullptr;
  Body* body = nullptr;
  int index = -1;  // in the world's collider list
  int builtLayer = -1;
  Vec2 builtScale{-1, -1};  // |lossy scale| the shape was built from
};

struct Joint::Impl {
  PhysicsWorld::Impl* world = nullptr;
  b2Joint* joint = nullptr;
  int pending = -1;  // in the world's list of joints waiting for their bodies
};

struct PhysicsWorld::Impl : b2ContactListener {
  Impl();
  ~Impl() override;

  b2World world;
  std::vector<Body*> bodies;
  std::vector<Collider*> colliders;
  std::vector<Joint*> pending;
  std::vector<ContactEvent> events, delivering;
  std::vector<Handle<Component>> receivers;
  // Contacts ended while an object is switched off or destroyed end quietly.
  bool suppress = false;
  // What the interpolation overwrote, to put back after drawing.
  struct Blended {
    Body* body;
    Vec3 localPosition;
    float localRotation;
    Vec2 lastPos;
    float lastRot;
  };
  std::vector<Blended> blended;
  uint32_t matrixVersion = 0;

  void BeginContact(b2Contact* c) override { Record(c, true); }
  void EndContact(b2Contact* c) override {
    if (!suppress) Record(c, false);
  }
  void Record(b2Contact* c, bool begin);

  // Bodies.
  void AddBody(Body& body);
  void RemoveBody(Body& body, bool quiet);
  void StartSimulating(Body& body);
  void StopSimulating(Body& body);
  void ApplyMass(Body& body);
  void TakeObjectPose(Body& body);  // pose the b2Body where its object stands

  // Colliders.
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c, bool quiet);
  void Attach(Collider& c, Body& body);
  void Detach(Collider& c);
  void Reshape(Collider& c);  // shape edited in place: its contacts carry on
  void Refilter(Collider& c);

  // Joints.
  void AddJoint(Joint& j);
  void RemoveJoint(Joint& j);
  void MarkPending(Joint& j);
  void UnmarkPending(Joint& j);
  // Makes the b2Joint once both bodies are in the world and simulated (the
  // caller takes the joint off the waiting list).
  bool TryCreate(Joint& j, bool keepLength = false);
  void DropJoint(Joint& j);  // destroys the b2Joint, waits for the bodies again
  void Reconnect(Joint& j);  // rebuilt at once after a setting changed
  void DropJointsOf(b2Body* b);
  void UpdateSpring(SpringJoint& s);

  // The step.
  void SyncBeforeStep();
  void WriteAfterStep();
  void Deliver();
  void SendToObject(SceneObject* obj, const ContactEvent& e, const Contact* contact, Collider* other);
  void WritePose(Body& body, b2Vec2 p, float angle);
};

// The world of the running engine, which new bodies, colliders and joints join.
inline PhysicsWorld::Impl& LiveWorld() { return Engine::Get().physics().impl(); }

}  // namespace wz
