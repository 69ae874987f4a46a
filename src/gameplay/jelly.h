#pragma once
// One soft-body animal in the field: a skinned picture on nine small bones
// (eight around the rim, the centre last) tied by springs. The root carries
// its own body, used while the animal is held or growing; in free play the
// bones take over.
#include <optional>
#include <vector>

#include "gameplay/on_collision_enter_listener_2d.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sprites.h"

struct GameFieldData;
class Jelly;

// Where an animal hands a pair that passed its checks: the field that holds
// it (Field, gameplay/field.h), a component of the animal's parent.
class IMergeField {
 public:
  virtual ~IMergeField() = default;
  virtual void Merge(Jelly& a, Jelly& b) = 0;
};

class Jelly : public wz::ComponentBase<Jelly>, public IOnCollisionEnter2D {
 public:
  wz::Ref<wz::SkinnedSprite*> spriteSkin;
  wz::AudioClipPtr audioClip;
  int animalID = 0;
  bool collided = false;
  bool canCollided = false;
  // Set from the restore's placing until the player has played on and the
  // rebuilt pile has come to rest (Field::PlaceSaved), for an animal
  // that lay in the pile. Restored animals come back in their rest shape
  // where they lay squashed, so the pile shifts as it is rebuilt: two
  // settling animals that touch were put together by the restore, not by
  // play, and do not merge, unless they touched where they were saved (a
  // merge under way when the game was left, which play would have made).
  bool settling = false;
  wz::Vec2 savedAt;  // where a settling animal was saved
  float colliderRadius = 0.25f;
  float mass = 0.01f;
  float dampingRatio = 0.5f;
  float frequency = 5;
  std::vector<wz::Ref<wz::Handle<wz::SceneObject>>> bones9;
  bool internalCollisions = false;
  bool simplePhysics = false;
  std::vector<wz::Body*> rbList;
  static constexpr float PRECISION = 1000;
  std::vector<wz::HingeJoint*> fixedJoints;

  int GetAnimalID() const { return animalID; }
  bool IsCanCollided() const { return canCollided; }
  void SetSimulated(bool value);
  void SetSpawning(bool isSpawning);
  wz::Vec3 GetCenterPos();
  GameFieldData GetGameFieldData();
  void PlaySound();
  void AddFixedJoints();
  void RemoveFixedJoints();
  // Builds the bones' colliders, bodies and 24 springs; safe to run again.
  void AddPhysicsToBones();
  void MakeBetterCollisions();
  void ChangeJointsFreq();
  std::vector<wz::SceneObject*> GetBones();

  // The merge rule's checks run here, and a pair that passes them goes to
  // the field (gameplay/merge_rule.cpp).
  void OnCollisionEnter2D(const wz::Contact& contact) override;
  void OnContactBegin(const wz::Contact& contact) override;  // simple bodies: the root's own

  void OnCreate() override;
  void RemapReferences(const wz::CloneMap& map) override;
  // How far the ring has turned from how the template was made, in degrees:
  // the saved rotation of a free animal, so a restored one faces the way it
  // lay. Worked out when asked: turning the centre bone every frame would
  // keep the pile from ever falling asleep.
  std::optional<float> RingRotation() const;

  // Own body and collider of the root.
  wz::Body* OwnBody() const;
  wz::CircleShape* OwnCollider() const;
  wz::SpriteView* MainSprite() const;

  // Draw order of an animal's picture by its id.
  static int DrawOrderFor(int id);
  // Rounds a coordinate the way saved positions are kept (halves to even, 32-bit).
  static float RoundForSave(float v);

 private:
  void FillBodies();
  void SetSpringJoints(int boneIndex, const std::vector<wz::SceneObject*>& bones);
  void AddSpringJoint(wz::SceneObject* bone, wz::SceneObject* target);
  void MakeJointsCollisions();
  std::vector<wz::Vec2> ringRest_;  // ring bones' offsets from the centre in the root's space
};
