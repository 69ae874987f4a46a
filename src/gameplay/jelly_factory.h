#pragma once
// Builds the body template of one animal from its catalogue record.
#include <memory>

#include "platform/engine.h"

struct AnimalSO;

namespace jelly_factory {

// Tuning shared by every animal; the per-animal size comes from ringRadius.
constexpr float kBoneMass = 0.01f;
constexpr float kSpringFrequency = 5.f;
constexpr float kSpringDamping = 0.5f;
// Bones scale with the ring so that small animals do not overlap their own
// bones and big ones leave no gap wider than a bone.
float BoneRadius(float ringRadius);
// Outer radius of the animal (ring plus bone): what it takes up in the field.
float OuterRadius(float ringRadius);
// The smallest a pile can press it: the springs stop the ring at half its
// radius (SpringJoint::minLengthFraction), the bones keep their size.
float PressedRadius(float ringRadius);

// The template root carries Jelly, its picture, the own body and collider;
// eight ring bones and the centre bone are its children.
std::unique_ptr<wz::SceneObject> Build(AnimalSO& animal);

}  // namespace jelly_factory
