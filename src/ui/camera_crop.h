#pragma once
// Fits the camera on the same object to a fixed aspect ratio: the picture
// keeps its shape in any window, with bars on the sides of a wide one
// (pillarbox) or above and below a tall one (letterbox).
#include "platform/engine.h"
#include "platform/sprites.h"

class CameraCrop : public wz::ComponentBase<CameraCrop> {
 public:
  wz::Vec2 targetAspect{16, 9};  // width and height of the wanted aspect
  wz::Ref<wz::Handle<wz::Camera>> _camera;

  // Sets the camera's viewport for the current screen size.
  void UpdateCrop();
  // The viewport, as fractions of the screen, that shows `target` on `screen`.
  static wz::RectF CropFor(wz::Vec2 screen, wz::Vec2 target);

  void OnStart() override;
  // A desktop window can be resized at any time: the crop follows it before
  // each frame is drawn.
  void OnLateUpdate() override;

 private:
  wz::Vec2 croppedFor_{-1, -1};  // the screen size of the last crop
};
