#pragma once
// Helpers shared by the interface files (platform only).
#include "platform/ui.h"

namespace wz {

// How much bigger than its layout a graphic is drawn (scale tweens, punches,
// pressed buttons), from the rectangle it was handed.
float DrawnScale(const Component& graphic, RectF screenRect, float canvasScale);

}  // namespace wz
