#pragma once
// Near-equality checks for points and rectangles on screen or canvas.
#include <gtest/gtest.h>

#include "platform/math.h"

namespace test {

inline void ExpectNear(wz::Vec2 a, wz::Vec2 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

inline void ExpectRect(wz::RectF a, wz::RectF b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.w, b.w, tol);
  EXPECT_NEAR(a.h, b.h, tol);
}

}  // namespace test
