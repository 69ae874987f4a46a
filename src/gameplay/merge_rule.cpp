// The merge rule: two free animals of one id that touch become the next
// animal of the chain. The animal's contact handler decides whether a contact
// is such a pair and hands it to the field that holds it (Field::Merge),
// all inside the one contact callback, so an animal takes part in at most
// one merge.
#include "core/tag_manager.h"
#include "gameplay/jelly.h"
#include "platform/physics.h"

using namespace wz;

void Jelly::OnCollisionEnter2D(const Contact& contact) {
  static const int uiLayer = layers::Index(TagManager::LAYER_UI);
  if (object()->layer() == uiLayer) return;
  if (!contact.otherCollider) return;
  SceneObject* otherObj = contact.otherCollider->object();
  if (otherObj->layer() == uiLayer || collided || !canCollided) return;
  Jelly* other = otherObj->GetComponentInParent<Jelly>();
  if (!other || other == this) return;
  if (other->collided || !other->canCollided || other->animalID != animalID) return;
  SceneObject* holder = object()->parent();
  if (IMergeField* field = holder ? holder->GetComponent<IMergeField>() : nullptr)
    field->Merge(*this, *other);
}

void Jelly::OnContactBegin(const Contact& contact) {
  // Soft bodies hear their contacts through the bones' forwarders; only a
  // simple body takes them on its root.
  if (simplePhysics) OnCollisionEnter2D(contact);
}
