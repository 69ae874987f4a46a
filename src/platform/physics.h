#pragma once
// 2D physics on the scene model (Box2D underneath). Units are metres,
// gravity (0, -9.81), fixed steps of 1/60 s of game time.
//
// A Body on an object makes it a rigid body once the object is active in a
// live scene. Colliders attach to the Body on their own object. A body that
// becomes simulated starts from its object's current world pose; a simulated
// body writes its pose into its object after every step (in world space: a
// child body moves independently of its parent). Moving a simulated object's
// transform from game code teleports the body.
//
// Contact and sensor events are collected during a step and delivered after
// it, in order, to the components on the collider's object.
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/layers.h"
#include "platform/math.h"
#include "platform/scene_object.h"

namespace wz {

class Body;
class Collider;

// Which named layers (layers.h) collide with which.
namespace layers {
void SetCollision(int a, int b, bool collide);
bool Collide(int a, int b);
void ResetMatrix();  // everything collides with everything
}  // namespace layers

struct Contact {
  Collider* collider = nullptr;       // the receiving side
  Collider* otherCollider = nullptr;
  Body* body = nullptr;
  Body* otherBody = nullptr;
  Vec2 point;
  Vec2 normal;  // from this collider towards the other
};

enum class BodyType { Static, Kinematic, Dynamic };

class Body : public ComponentBase<Body> {
 public:
  // Defined with the Box2D code (the Impl is incomplete here). A copy takes
  // every setting and no Box2D part.
  Body();
  Body(const Body&);
  ~Body() override;

  BodyType type() const { return type_; }
  void SetType(BodyType t);
  bool simulated() const { return simulated_; }
  void SetSimulated(bool on);
  float mass() const { return mass_; }
  void SetMass(float kg);  // spread over the body's shapes
  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float s);
  float linearDamping() const { return linearDamping_; }
  void SetLinearDamping(float d);
  float angularDamping() const { return angularDamping_; }
  void SetAngularDamping(float d);
  bool fixedRotation() const { return fixedRotation_; }
  void SetFixedRotation(bool on);
  bool continuous() const { return continuous_; }
  void SetContinuous(bool on);  // continuous collision detection
  bool interpolate() const { return interpolate_; }
  void SetInterpolate(bool on);  // drawn between the last two steps

  void AddImpulse(Vec2 impulse);
  void AddForce(Vec2 force);
  Vec2 velocity() const;
  float angularVelocity() const;  // degrees per second
  Vec2 position() const;   // the body's world position (the object's when not in the world)
  float rotation() const;  // degrees
  bool inWorld() const { return impl_ != nullptr; }
  bool awake() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  friend class PhysicsWorld;
  BodyType type_ = BodyType::Dynamic;
  bool simulated_ = true;
  float mass_ = 1;
  float gravityScale_ = 1;
  float linearDamping_ = 0;
  float angularDamping_ = 0.05f;
  bool fixedRotation_ = false;
  bool continuous_ = false;
  bool interpolate_ = false;
  NotCopied<std::unique_ptr<Impl>> impl_;
};

class Collider : public Component {
 public:
  // Defined with the Box2D code (the Impl is incomplete here). A copy takes
  // every setting and no Box2D part.
  Collider();
  Collider(const Collider&);
  ~Collider() override;
  bool isSensor() const { return sensor_; }
  void SetSensor(bool on);
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 o);
  float friction() const { return friction_; }
  void SetFriction(float f);
  float bounciness() const { return bounciness_; }
  void SetBounciness(float b);
  // Rebuilds the shape (after the object's scale or layer changed).
  void Refresh();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 protected:
  friend class PhysicsWorld;
  bool sensor_ = false;
  Vec2 offset_;
  float friction_ = 0.4f;
  float bounciness_ = 0;
  NotCopied<std::unique_ptr<Impl>> impl_;
};

class CircleShape : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<CircleShape>(*this);
  }

 private:
  float radius_ = 0.5f;
};

class BoxShape : public Collider {
 public:
  Vec2 size() const { return size_; }
  void SetSize(Vec2 s);
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<BoxShape>(*this);
  }

 private:
  Vec2 size_{1, 1};
};

class Joint : public Component {
 public:
  // Defined with the Box2D code (the Impl is incomplete here). A copy takes
  // every setting and no Box2D part.
  Joint();
  Joint(const Joint&);
  ~Joint() override;
  Ref<Handle<Body>> connectedBody;
  bool collideConnected() const { return collideConnected_; }
  void SetCollideConnected(bool on);
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  struct Impl;
  Impl* impl() const { return impl_.get(); }

 protected:
  friend class PhysicsWorld;
  bool collideConnected_ = false;
  NotCopied<std::unique_ptr<Impl>> impl_;
};

// A spring: a distance joint with frequency and damping ratio. With
// autoConfigure on, the anchors are taken from the current pose when the
// joint is created (the rest length is the distance between the bodies).
class SpringJoint : public Joint {
 public:
  float frequency() const { return frequency_; }
  void SetFrequency(float hz);
  float dampingRatio() const { return dampingRatio_; }
  void SetDampingRatio(float r);
  bool autoConfigureConnectedAnchor = true;
  Vec2 anchor;           // local to this body
  Vec2 connectedAnchor;  // local to the connected body
  float restLength() const { return restLength_; }
  // The spring cannot get shorter than this fraction of its rest length
  // (rings stay the right way out under a heavy pile).
  float minLengthFraction = 0.5f;
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<SpringJoint>(*this);
  }

 private:
  friend class PhysicsWorld;
  float frequency_ = 1;
  float dampingRatio_ = 0;
  float restLength_ = 0;
};

// A hinge (revolute joint) pinning this body to the connected one.
class HingeJoint : public Joint {
 public:
  bool autoConfigureConnectedAnchor = true;
  Vec2 anchor;
  Vec2 connectedAnchor;
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<HingeJoint>(*this);
  }
};

// The world of the live engine.
class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  Vec2 gravity() const;
  void SetGravity(Vec2 g);
  int velocityIterations = 8;
  int positionIterations = 3;
  // Bodies at rest fall asleep (on by default); benchmarks switch it off to
  // measure a pile that never rests.
  void SetAllowSleeping(bool on);
  // One fixed step: pushes moved objects into bodies, steps, writes poses
  // back and delivers the events collected during the step.
  void Step(float dt);
  // Draw-time interpolation between the last two steps (alpha 0..1): the
  // blended poses are written into the objects for drawing, and
  // EndInterpolation puts back, to the bit, what the step left, so game code
  // never sees a blend (a game plays the same drawn or not).
  void Interpolate(float alpha);
  void EndInterpolation();
  // A digest of every body's pose, velocity and sleep, to tell two runs apart.
  uint64_t StateHash() const;
  size_t bodyCount() const;
  size_t awakeBodyCount() const;  // simulated dynamic bodies not asleep
  size_t jointCount() const;
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace wz
