#include "gameplay/jelly_factory.h"

#include <algorithm>

#include "catalogue/animal_so.h"
#include "core/tag_manager.h"
#include "gameplay/jelly.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sprites.h"

using namespace wz;

namespace jelly_factory {
namespace {
// The art draws the body as a circle of radius 112 in a 256 square.
constexpr float kArtBodyFraction = 112.f / 128.f;
constexpr int kRingBones = 8;
}  // namespace

float BoneRadius(float ringRadius) { return std::max(0.25f, 0.38f * ringRadius); }
float OuterRadius(float ringRadius) { return ringRadius + BoneRadius(ringRadius); }
float PressedRadius(float ringRadius) { return 0.5f * ringRadius + BoneRadius(ringRadius); }

std::unique_ptr<SceneObject> Build(AnimalSO& animal) {
  const float ring = animal.ringRadius;
  const float bone = BoneRadius(ring);
  const float outer = OuterRadius(ring);
  const float pictureSize = 2 * outer / kArtBodyFraction;

  auto root = SceneObject::CreateTemplate("Animal_" + animal.key);
  root->SetLayer(TagManager::LAYER_ANIMALS);
  if (!animal.sprite) animal.sprite = LoadSprite(animal.art, 256, 256, 256.f / pictureSize);

  auto* view = root->AddComponent<SpriteView>();
  view->sprite = animal.sprite;
  view->size = {pictureSize, pictureSize};
  auto* skin = root->AddComponent<SkinnedSprite>();

  // The own body carries the animal while it is held or growing; it does not
  // fall by itself and stops soon after a keyboard nudge.
  auto* own = root->AddComponent<Body>();
  own->SetGravityScale(0);
  own->SetFixedRotation(true);
  own->SetLinearDamping(3);
  own->SetMass(0.003f);
  auto* ownShape = root->AddComponent<CircleShape>();
  ownShape->SetRadius(outer);

  auto* jelly = root->AddComponent<Jelly>();
  jelly->animalID = animal.id;
  jelly->colliderRadius = bone;
  jelly->mass = kBoneMass;
  jelly->frequency = kSpringFrequency;
  jelly->dampingRatio = kSpringDamping;
  // Bones of one animal that are not joined by a spring collide anyway; the
  // joined ones must not, or small rings push themselves apart.
  jelly->internalCollisions = false;
  jelly->simplePhysics = false;
  if (!animal.voice)
    animal.voice = LoadClip(Engine::Get().AssetPath("sounds/voice_" + animal.sound + ".ogg"));
  jelly->audioClip = animal.voice;

  // Eight ring bones counter-clockwise from the top, then the centre bone.
  // Bones stand at 90 degrees to the root, so a saved rotation (the centre
  // bone's minus 90) is the root's own.
  for (int k = 0; k < kRingBones; ++k) {
    SceneObject* b = root->CreateChild("Bone" + std::to_string(k));
    Vec2 p = Rotate({0, ring}, 360.f * float(k) / kRingBones);
    b->transform.localPosition = {p.x, p.y, 0};
    b->transform.localRotation = 90;
    b->AddComponent<OnCollisionEnterListener2D>();
    jelly->bones9.emplace_back(b);
  }
  SceneObject* centre = root->CreateChild("Centre");
  centre->transform.localRotation = 90;
  centre->AddComponent<OnCollisionEnterListener2D>();
  jelly->bones9.emplace_back(centre);

  skin->bones = jelly->bones9;
  skin->Bind({pictureSize, pictureSize});
  jelly->spriteSkin = skin;
  jelly->AddPhysicsToBones();
  for (auto& b : jelly->bones9) {
    Body* body = b->GetComponent<Body>();
    body->SetSimulated(false);
    body->SetAngularDamping(2);
    b->GetComponent<CircleShape>()->SetFriction(0.3f);
  }
  // The centre bone does not spin: a free animal's turn is its ring's (Jelly::RingRotation).
  centre->GetComponent<Body>()->SetFixedRotation(true);
  animal.prefabGame = jelly;
  return root;
}

}  // namespace jelly_factory
