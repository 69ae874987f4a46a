#pragma once
// A development tool: a key press draws the camera's view into a square
// picture with a see-through background and writes it as a PNG file into
// the data folder. The window's own picture is not touched.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/sprites.h"

class TransparentScreenshot : public wz::ComponentBase<TransparentScreenshot> {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  wz::Ref<wz::Handle<wz::Camera>> _camera;  // none: the camera on this object, else the main one
  wz::Key key = wz::Key::P;
  int width = 1000, height = 1000;
  bool isTransparent = true;
  std::vector<uint8_t> bytes;                                     // the encoded picture while it is written
  Clock clock = [] { return std::chrono::system_clock::now(); };  // the time in the file name

  // Takes the picture and writes it; says in the log where, or why not.
  void Screenshot();
  // "<data folder>/screen_<width>x<height>_<local time>.png".
  std::string ScreenShotName() const;

  void OnStart() override;
  // After every update, once a frame.
  void OnLateUpdate() override;
};
