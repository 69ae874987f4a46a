// The component side of the lifecycle: enabling and disabling one component.
#include "platform/core/engine_impl.h"
#include "platform/log.h"

namespace wz {

namespace detail {
// Numbers count up from 0 in the order of the calls, so they mean nothing outside this run.
int NewComponentType() {
  static int next = 0;
  return next++;
}
}  // namespace detail

Component::~Component() = default;

Transform& Component::transform() const { return life_.object->transform; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && life_.object && life_.object->activeInHierarchy();
}

void Component::SetEnabled(bool e) {
  if (enabled_ == e) return;
  if (e && life_.object && (life_.removing || Engine::Impl::IsDying(*life_.object))) {
    Engine::Impl::Refuse(fmt::format("SetEnabled(true) of a component of \"{}\"", life_.object->name),
                         life_.removing ? "the component is being removed"
                                        : fmt::format("\"{}\" is being destroyed", life_.object->name));
    return;
  }
  enabled_ = e;
  Engine::Impl* engine = EngineImplIfAny();
  // Without a live, active object only the flag changes and no callback runs.
  if (!engine || !life_.object || !life_.object->activeInHierarchy() || engine->dormantDepth > 0) return;
  Handle<Component> self(this);
  if (e) {
    BusyScope busy(*life_.object, Engine::Impl::Busy::Activating);
    if (!life_.created) {
      life_.created = true;
      OnCreate();
      // OnCreate is game code: it may destroy this component, disable it or switch its object off.
      // The handle is tested first because the members are gone if the component is.
      if (!self || !enabled_ || life_.enabledCalled || !life_.object->activeInHierarchy()) return;
    }
    life_.enabledCalled = true;
    engine->LiveChangedOf(*this);
    if (!life_.started) engine->startQueue.push_back(self);
    OnEnable();
  } else if (life_.enabledCalled) {
    BusyScope busy(*life_.object, Engine::Impl::Busy::Deactivating);
    life_.enabledCalled = false;
    engine->LiveChangedOf(*this);
    OnDisable();
  }
}

}  // namespace wz
