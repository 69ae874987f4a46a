/*
 * Passes targetFrameRate to the engine, if one exists yet.
 */
#include "ui/fps.h"

#include "platform/app.h"

void FPS::OnValidate() {
  if (wz::Engine::Exists()) wz::Engine::Get().SetTargetFrameRate(targetFrameRate);
}
