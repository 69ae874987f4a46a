#pragma once
// Drives the loading screen: starts the main-thread dispatcher, applies a
// saved language and fills the loading and version labels.
#include "platform/engine.h"
#include "platform/ui.h"

class LoadingController : public wz::ComponentBase<LoadingController> {
 public:
  wz::Label* loadingLabel = nullptr;
  wz::Label* versionLabel = nullptr;  // optional
  void OnStart() override;
};
