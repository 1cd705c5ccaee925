// GoogleTest expectations on points and rigid transforms, shared by the
// numerics and molecule tests. Both compare coordinate by coordinate, so a
// failure names the entry that is off; the default tolerance suits values of
// order one computed in double precision.
#pragma once

#include <gtest/gtest.h>

#include "vok_transform.h"

// a and b agree within tol in every coordinate.
inline void expect_pt(point3 a, point3 b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The twelve numbers of a and b agree within tol; what names the case.
inline void expect_tf(rigid_transform a, rigid_transform b, double tol = 1e-12, const char *what = "") {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << what << " [" << i << "][" << j << "]";
}
