// The component side of the lifecycle: enabling and disabling one component.
#include "platform/core/engine_impl.h"

namespace wz {

Component::~Component() = default;

Transform& Component::transform() const { return life_.object->transform; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && life_.object && life_.object->activeInHierarchy();
}

void Component::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (!life_.object || !life_.object->activeInHierarchy() || EngineImpl().dormantDepth > 0) return;
  if (e) {
    if (!life_.created) {
      life_.created = true;
      OnCreate();
    }
    life_.enabledCalled = true;
    OnEnable();
    if (!life_.started) EngineImpl().startQueue.push_back(Handle<Component>(this));
  } else if (life_.enabledCalled) {
    life_.enabledCalled = false;
    OnDisable();
  }
}

}  // namespace wz
