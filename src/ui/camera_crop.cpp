#include "ui/camera_crop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Equal within a millionth of the larger value (or a few of the smallest
// floats near zero): a window of exactly the wanted shape gets no bars.
bool ApproximatelyEqual(float a, float b) {
  const float tolerance =
      std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 8 * std::numeric_limits<float>::denorm_min());
  return std::abs(b - a) < tolerance;
}

}  // namespace

wz::RectF CameraCrop::CropFor(wz::Vec2 screenSize, wz::Vec2 targetSize) {
  if (screenSize.x <= 0 || screenSize.y <= 0 || targetSize.x <= 0 || targetSize.y <= 0) return {0, 0, 1, 1};
  const float screen = screenSize.x / screenSize.y;
  const float target = targetSize.x / targetSize.y;
  if (ApproximatelyEqual(screen, target)) return {0, 0, 1, 1};
  if (screen > target) {
    const float w = target / screen;
    return {(1 - w) / 2, 0, w, 1};
  }
  const float h = screen / target;
  return {0, (1 - h) / 2, 1, h};
}

void CameraCrop::UpdateCrop() {
  wz::Camera* cam = _camera.get();
  if (!cam) return;
  croppedFor_ = wz::ScreenSize();
  cam->viewport = CropFor(croppedFor_, targetAspect);
}

void CameraCrop::OnStart() {
  _camera = object()->GetComponent<wz::Camera>();
  UpdateCrop();
}

void CameraCrop::OnLateUpdate() {
  if (wz::ScreenSize() != croppedFor_) UpdateCrop();
}

