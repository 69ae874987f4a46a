#pragma once
// The base of the game's windows. A window is an interface object, usually a
// rounded panel, with a full-screen dimming blocker behind it. Open shows
// both on top of every window opened before (they are moved to the end of
// their parents' children, so they draw last and take the pointer first),
// pauses the game when the window asks for it and plays a short motion on
// real time: the window fades in and grows from 90 % with out-quad easing.
// Close stops the window and its blocker from taking pointers at once, gives
// the game its time back and hides both when the motion has played.
//
// A window derives from WindowOf<Self> and builds itself:
//
//   class SettingsWindow : public WindowOf<SettingsWindow> {
//    public:
//     static SettingsWindow* Build(wz::SceneObject* canvas) {
//       auto* w = Window::Create<SettingsWindow>(canvas, "SettingsWindow", {900, 1300});
//       w->pauseGame = true;
//       w->buttonClose = ui::MakeButton(w->object(), "Close", LiteLocalization::Close(),
//                                       palette::Accent, {420, 140});
//       ui::RectOf(w->buttonClose->object())->Anchor({0.5f, 0}).Pivot({0.5f, 0}).Pos({0, 48});
//       return w;
//     }
//     void OnStart() override { buttonClose->AddListener([this] { Hide(); }); }
//     void Show() { Open(); /* fill the window */ }
//     void Hide() override { Close(); /* save what changed */ }
//     wz::Button* buttonClose = nullptr;
//   };
//
// Whether a window is open is isOpen(): its object stays active while it
// plays the closing motion.
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"

class Window : public wz::Component {
 public:
  // Shown and hidden with the window; null for a window that covers the
  // screen with its own dimming.
  wz::Ref<wz::SceneObject*> blockUI;
  // What grows and shrinks; the window's own object when null.
  wz::Ref<wz::SceneObject*> motion;
  // The game's time stands still while the window is open.
  bool pauseGame = false;

  static constexpr float kOpenSeconds = 0.22f;
  static constexpr float kCloseSeconds = 0.15f;
  static constexpr float kClosedScale = 0.9f;

  Window() = default;
  Window(const Window& o);
  Window& operator=(const Window&) = delete;

  void Open();
  void Close();
  bool isOpen() const { return open_; }
  // What the Back key and a window's close button do: closes it. A window
  // that saves, reports or gives the game its time back overrides it.
  virtual void Hide() { Close(); }

  // The usual window: a dimming blocker and a rounded white panel of `size`
  // (canvas units) with a soft shadow, centred on `canvas`, both hidden; T is
  // added to the panel, which is the window's object.
  template <class T>
  static T* Create(wz::SceneObject* canvas, const std::string& name, wz::Vec2 size) {
    wz::SceneObject* blocker = nullptr;
    wz::SceneObject* panel = BuildPanel(canvas, name, size, blocker);
    T* w = panel->AddComponent<T>();
    w->blockUI = blocker;
    return w;
  }
  // A window that is its own full-screen dimming (`dim`); T is added to it,
  // and its contents go under the returned window's `motion` child.
  template <class T>
  static T* CreateFullScreen(wz::SceneObject* canvas, const std::string& name, wz::Color dim) {
    wz::SceneObject* content = nullptr;
    wz::SceneObject* screen = BuildScreen(canvas, name, dim, content);
    T* w = screen->AddComponent<T>();
    w->motion = content;
    return w;
  }

 private:
  static wz::SceneObject* BuildPanel(wz::SceneObject* canvas, const std::string& name, wz::Vec2 size,
                                     wz::SceneObject*& blocker);
  static wz::SceneObject* BuildScreen(wz::SceneObject* canvas, const std::string& name, wz::Color dim,
                                      wz::SceneObject*& content);
  void Animate(float to, float seconds);
  void ApplyShown(float shown);
  void FinishClose();

  bool open_ = false;
  float shown_ = 0;  // 0 closed, 1 fully shown
  wz::TweenPtr motionTween_;
};

// Windows derive from this, which makes them copyable like every component.
template <class Self>
class WindowOf : public Window {
 public:
  std::unique_ptr<wz::Component> CloneComponent() const override {
    return std::make_unique<Self>(static_cast<const Self&>(*this));
  }
};
