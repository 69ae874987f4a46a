/*
 * Runs the soft body of one animal: its springs, the switch between held and free, and the
 * position and turn that are saved. AddPhysicsToBones builds the bodies and springs on the
 * template; each created copy then wires its contact forwarders and records its rest shape in
 * OnCreate. SetSimulated hands the animal over from the root's body to the bones, after which the
 * root no longer tells where the animal is. The code relies on the centre bone being last, both in
 * the bone list and in the list of bodies.
 */
#include "gameplay/jelly.h"

#include <cfenv>
#include <cmath>

#include "core/audio_manager.h"
#include "core/game_manager.h"
#include "core/tag_manager.h"
#include "persistence/game_field_data.h"

using namespace wz;

// FillBodies keeps a list that is already filled, so without this clearing a copy could go on
// using the template's bodies.
void Jelly::RemapReferences(const CloneMap&) {
  // A copy keeps the template's settings; it finds its own bodies and pins
  // when it first needs them.
  rbList.clear();
  fixedJoints.clear();
  ringRest_.clear();
}

// Integer division puts ids from 10 up in groups of ten: id 3 gives 27, id 9 gives 21, and ids 20
// to 29 all give 28.
int Jelly::DrawOrderFor(int id) { return id < 10 ? 30 - id : 30 - id / 10; }

float Jelly::RoundForSave(float v) {
  // Three decimals with halves to the even thousandth, all in 32-bit floats.
  float scaled = v * PRECISION;
  // For example, 0.0625 scales to 62.5 and is kept as 0.062, while 0.1875 scales to 187.5 and is
  // kept as 0.188.
  float rounded = std::nearbyint(scaled);  // the default rounding mode is to-nearest-even
  return rounded / PRECISION;
}

Body* Jelly::OwnBody() const { return object()->GetComponent<Body>(); }
CircleShape* Jelly::OwnCollider() const { return object()->GetComponent<CircleShape>(); }
SpriteView* Jelly::MainSprite() const { return object()->GetComponent<SpriteView>(); }

// Returns the ring bones in order with the centre last, leaving out bones that are gone. A simple
// body has none. The skin's own list is used only when bones9 is empty.
std::vector<SceneObject*> Jelly::GetBones() {
  std::vector<SceneObject*> out;
  if (simplePhysics) return out;
  if (!bones9.empty()) {
    for (auto& b : bones9)
      if (SceneObject* o = b.get()) out.push_back(o);
    return out;
  }
  if (!spriteSkin) spriteSkin = object()->GetComponent<SkinnedSprite>();
  if (spriteSkin)
    for (auto& b : spriteSkin->bones)
      if (SceneObject* o = b.get()) out.push_back(o);
  return out;
}

void Jelly::AddPhysicsToBones() {
  if (!spriteSkin) spriteSkin = object()->GetComponent<SkinnedSprite>();
  if (!spriteSkin) return;
  std::vector<SceneObject*> bones = GetBones();
  if (bones.empty()) return;
  // Existing shapes and bodies are reused, which makes a second run harmless. Every bone needs its
  // body before the first spring is made, since a spring looks up the body of its target.
  for (SceneObject* bone : bones) {
    auto* shape = bone->GetComponent<CircleShape>();
    if (!shape) shape = bone->AddComponent<CircleShape>();
    shape->SetRadius(colliderRadius);
    auto* body = bone->GetComponent<Body>();
    if (!body) body = bone->AddComponent<Body>();
    body->SetMass(mass);
  }
  // Stops before the centre, which is only a target. Eight ring bones with three springs each make
  // 24, so ring neighbours are tied twice, once from either side.
  for (int i = 0; i + 1 < int(bones.size()); ++i) SetSpringJoints(i, bones);
}

void Jelly::SetSpringJoints(int i, const std::vector<SceneObject*>& bones) {
  SceneObject* bone = bones[size_t(i)];
  // Rebuilding replaces the springs instead of adding more.
  for (SpringJoint* old : bone->GetComponents<SpringJoint>()) bone->RemoveComponent(old);
  int n = int(bones.size());
  // The ring closes on itself and skips the centre at n - 1. With nine bones, bone 0 has
  // neighbours 7 and 1, and bone 7 has 6 and 0.
  int prev = i == 0 ? n - 2 : i - 1;
  int next = i == n - 2 ? 0 : i + 1;
  AddSpringJoint(bone, bones[size_t(prev)]);
  AddSpringJoint(bone, bones[size_t(next)]);
  AddSpringJoint(bone, bones[size_t(n - 1)]);
}

void Jelly::AddSpringJoint(SceneObject* bone, SceneObject* target) {
  auto* spring = bone->AddComponent<SpringJoint>();
  spring->connectedBody = target->GetComponent<Body>();
  spring->SetDampingRatio(dampingRatio);
  spring->SetFrequency(frequency);
  spring->autoConfigureConnectedAnchor = true;
}

void Jelly::OnCreate() {
  // The forwarders' listener is not copied with the template, so each animal must wire its own or
  // its bones' contacts reach nobody.
  for (auto* forwarder : object()->GetComponentsInChildren<OnCollisionEnterListener2D>(false))
    forwarder->listener = this;
  if (internalCollisions) MakeJointsCollisions();
  if (SpriteView* view = MainSprite()) view->sortingOrder = DrawOrderFor(animalID);
  std::vector<SceneObject*> bones = GetBones();
  // The rest shape has to be taken now, before physics moves the bones; RingRotation measures
  // against it.
  ringRest_.clear();
  if (bones.size() >= 3) {
    Vec2 c = bones.back()->transform.localPosition.xy();
    for (size_t i = 0; i + 1 < bones.size(); ++i) ringRest_.push_back(bones[i]->transform.localPosition.xy() - c);
  }
}

// Finds the one angle that best fits all ring bones, so a squashed ring still gives a steady
// answer. A ring turned by 90 degrees moves (0, 1) to (-1, 0): cross is 1, dot is 0, and atan2
// gives 90. There is no answer when the rest shape or a bone is missing or the sums cancel out.
std::optional<float> Jelly::RingRotation() const {
  if (ringRest_.empty() || bones9.size() != ringRest_.size() + 1) return std::nullopt;
  SceneObject* centre = bones9.back().get();
  if (!centre) return std::nullopt;
  Vec2 c = centre->transform.position().xy();
  float cross = 0, dot = 0;
  for (size_t i = 0; i < ringRest_.size(); ++i) {
    SceneObject* bone = bones9[i].get();
    if (!bone) return std::nullopt;
    Vec2 p = bone->transform.position().xy() - c;
    cross += ringRest_[i].x * p.y - ringRest_[i].y * p.x;
    dot += ringRest_[i].x * p.x + ringRest_[i].y * p.y;
  }
  if (cross == 0 && dot == 0) return std::nullopt;
  return std::atan2(cross, dot) * kRadToDeg;
}

// Lets bones joined by a spring collide with each other; OnCreate asks for it only when
// internalCollisions is set.
void Jelly::MakeJointsCollisions() {
  for (SpringJoint* s : object()->GetComponentsInChildren<SpringJoint>(true))
    s->SetCollideConnected(true);
}

// The list is gathered once, so bodies added later are not seen until it is cleared.
void Jelly::FillBodies() {
  if (!rbList.empty()) return;
  // The own body first, then the bones' bodies in hierarchy order (centre last).
  rbList = object()->GetComponentsInChildren<Body>(true);
}

// True sets the animal free, false holds it. The flag set first also decides whether the merge
// rule accepts this animal.
void Jelly::SetSimulated(bool value) {
  canCollided = value;
  FillBodies();
  for (Body* b : rbList) b->SetSimulated(value);
  Body* own = OwnBody();
  // The loop switched the root's body along with the bones, but it must be the opposite of them:
  // either the root carries the animal or the bones do.
  if (own) own->SetSimulated(!value);
  if (value) {
    if (simplePhysics) {
      if (own) {
        // A simple body has no bones to take over, so its root stays simulated and starts to fall.
        own->SetSimulated(true);
        own->SetGravityScale(1);
      }
    } else if (CircleShape* c = OwnCollider()) {
      // The root's circle covers the whole animal and would get in the way of the bones' own
      // colliders.
      c->SetEnabled(false);
    }
  }
}

void Jelly::SetSpawning(bool isSpawning) {
  FillBodies();
  const std::string& layer = isSpawning ? TagManager::LAYER_SPAWN : TagManager::LAYER_ANIMALS;
  for (Body* b : rbList) {
    b->object()->SetLayer(layer);
    if (Collider* c = b->object()->GetComponentInChildren<Collider>(true)) c->object()->SetLayer(layer);
  }
}

// Once the animal is free its root stays behind, so the centre bone gives the position. Without
// bones the result is the origin.
Vec3 Jelly::GetCenterPos() {
  if (simplePhysics) return transform().position();
  std::vector<SceneObject*> bones = GetBones();
  if (bones.empty()) return {0, 0, 0};
  if (bones.size() == 9) return bones[8]->transform.position();
  return bones.back()->transform.position();
}

GameFieldData Jelly::GetGameFieldData() {
  FillBodies();
  GameFieldData d;
  d.animalID = animalID;
  // With no bodies only the id is filled in.
  if (rbList.empty()) return d;
  Transform& t = rbList.back()->object()->transform;
  Vec3 p = t.position();
  d.x = RoundForSave(p.x);
  d.y = RoundForSave(p.y);
  // A free animal faces the way its ring has turned; one held or growing,
  // the way its root stands (the bones stand at 90 degrees to it).
  std::optional<float> ring = canCollided ? RingRotation() : std::nullopt;
  // The angle is brought into 0 to 360 before the bones' 90 degrees come off, so saved values run
  // from -90 to 270. A ring turned by -120 gives -30, then 330, and is saved as 240.
  float rot = std::fmod(ring ? *ring + 90.f : t.rotation(), 360.f);
  if (rot < 0) rot += 360.f;
  d.rotation = rot - 90.f;
  return d;
}

void Jelly::PlaySound() {
  if (!audioClip) return;
  GameManager* gm = GameManager::Instance;
  if (gm && gm->audioManager) gm->audioManager->PlaySound(audioClip, 1, 1, 1);
}

// Pins each ring bone to the centre with a hinge, which holds the ring's shape more firmly than
// springs alone.
void Jelly::AddFixedJoints() {
  fixedJoints.clear();
  std::vector<SceneObject*> bones = GetBones();
  if (bones.size() < 2) return;
  Body* centre = bones.back()->GetComponent<Body>();
  for (size_t i = 0; i + 1 < bones.size(); ++i) {
    auto* hinge = bones[i]->AddComponent<HingeJoint>();
    hinge->connectedBody = centre;
    hinge->autoConfigureConnectedAnchor = true;
    fixedJoints.push_back(hinge);
  }
}

void Jelly::RemoveFixedJoints() {
  // The hinges are switched off but stay on the bones and in the list.
  for (HingeJoint* j : fixedJoints) j->SetEnabled(false);
}

void Jelly::MakeBetterCollisions() {
  FillBodies();
  for (Body* b : rbList) {
    // Continuous detection keeps small, fast bones from passing through thin colliders between
    // steps; interpolation smooths the motion drawn.
    b->SetContinuous(true);
    b->SetInterpolate(true);
  }
}

void Jelly::ChangeJointsFreq() {
  // Only the existing springs change. The frequency field keeps its value, so rebuilding with
  // AddPhysicsToBones goes back to it.
  for (SpringJoint* s : object()->GetComponentsInChildren<SpringJoint>(true)) s->SetFrequency(10);
}
