/*
 * Makes a choice button pulse while it is enabled and announces its animal when tapped. The pulse
 * is rebuilt on each enable and killed on each disable.
 */
#include "collection/select_new_animal_element.h"

#include "core/event_names.h"
#include "platform/event_bus.h"

using namespace wz;

void SelectNewAnimalElement::OnStart() {
  btSelect = object()->GetComponent<Button>();
  if (btSelect) btSelect->AddListener([this] { OnClick(); });
}

void SelectNewAnimalElement::OnEnable() {
  // A pulse still running would fight the new one over the same scale.
  if (seq) seq->Kill();
  TweenPtr in = DoScale(object(), kPulseScale, kPulseSeconds), out = DoScale(object(), 1.f, kPulseSeconds);
  in->SetEase(Ease::Linear);
  out->SetEase(Ease::Linear);
  SequencePtr pulse = NewSequence();
  pulse->Append(in).Append(out);
  pulse->SetLoops(-1).SetTarget(object());
  seq = pulse;
}

void SelectNewAnimalElement::OnDisable() {
  if (seq) seq->Kill();
  seq.reset();
  // Killing the pulse can leave the button at any size between the two, so the scale is put back
  // by hand.
  object()->transform.localScale = {1, 1, 1};
}

void SelectNewAnimalElement::OnClick() { EventBus::Emit(EventNames::ANIMAL_SELECTED, animalIndex); }
