#pragma once
// The size of the picture being drawn, for layout maths that runs outside a
// draw call (pointer routing, game code converting points).
#include "platform/core/engine_impl.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/render.h"

namespace wz {

namespace detail {
// Set while a renderer other than the engine's is drawing the interface.
inline const Renderer*& OutputOverride() {
  static const Renderer* r = nullptr;
  return r;
}
}  // namespace detail

// The renderer being drawn to, else a replay's recorded size, else the
// engine's renderer; 540 x 960 when nothing draws (headless logic tests).
inline Vec2 OutputSize() {
  if (const Renderer* o = detail::OutputOverride()) return {float(o->width()), float(o->height())};
  if (Engine::Exists()) {
    if (EngineImpl().logicalOutput) return *EngineImpl().logicalOutput;
    if (Renderer* r = Engine::Get().renderer()) return {float(r->width()), float(r->height())};
  }
  return {540, 960};
}

// Makes layout follow `r` for the length of a draw.
class ScopedOutput {
 public:
  explicit ScopedOutput(const Renderer& r) : saved_(detail::OutputOverride()) {
    detail::OutputOverride() = &r;
  }
  ~ScopedOutput() { detail::OutputOverride() = saved_; }
  ScopedOutput(const ScopedOutput&) = delete;
  ScopedOutput& operator=(const ScopedOutput&) = delete;

 private:
  const Renderer* saved_;
};

}  // namespace wz
