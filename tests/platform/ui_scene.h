#pragma once
// Building blocks for interface tests: canvases, rectangles and a finger
// that plays through the engine's input queue, one frame per event.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "support/headless_engine.h"

namespace wz::testing_support {

using HeadlessEngine = test::HeadlessEngine;

inline SceneObject* MakeCanvas(int order = 0) {
  SceneObject* o = SceneObject::Create("Canvas");
  o->AddComponent<Canvas>()->sortingOrder = order;
  return o;
}

inline SceneObject* MakeRect(SceneObject* parent, const std::function<void(Rect&)>& setup) {
  SceneObject* o = parent->CreateChild("R");
  setup(*o->AddComponent<Rect>());
  return o;
}

// Records what reaches it: "<tag>down ", "<tag>move ", ...
class Recorder : public ComponentBase<Recorder>, public PointerHandler {
 public:
  std::string* log = nullptr;
  std::string tag;
  void OnPointerDown(const PointerEvent&) override { *log += tag + "down "; }
  void OnPointerUp(const PointerEvent&) override { *log += tag + "up "; }
  void OnPointerMove(const PointerEvent&) override { *log += tag + "move "; }
  void OnPointerClick(const PointerEvent&) override { *log += tag + "click "; }
  void OnPointerCancel(const PointerEvent&) override { *log += tag + "cancel "; }
};

// A canvas point on the screen of the running engine.
inline Vec2 ScreenOf(Vec2 canvasPoint) {
  Canvas canvasSpace;
  return canvasSpace.CanvasToScreen(canvasPoint);
}

// Drives one pointer at canvas points, a frame after each event.
class Finger {
 public:
  explicit Finger(Engine& e, int id = 0) : e_(e), id_(id) {}
  void Down(Vec2 at) { Send(InputEvent::Type::PointerDown, at); }
  void Move(Vec2 to) { Send(InputEvent::Type::PointerMove, to); }
  void Up(Vec2 at) { Send(InputEvent::Type::PointerUp, at); }
  // Moves in `steps` equal steps, one frame each.
  void MoveBy(Vec2 from, Vec2 to, int steps) {
    for (int i = 1; i <= steps; ++i) Move(from + (to - from) * (float(i) / float(steps)));
  }
  void Wheel(Vec2 at, float notches) {
    e_.input().Wheel(ScreenOf(at), notches);
    e_.Frame(1.f / 60);
  }

 private:
  void Send(InputEvent::Type type, Vec2 at) {
    InputEvent ev{type, ScreenOf(at)};
    ev.pointerId = id_;
    e_.input().Push(ev);
    e_.Frame(1.f / 60);
  }
  Engine& e_;
  int id_;
};

}  // namespace wz::testing_support
