// Spherical-harmonic coefficient sets.
#include "vok_shd.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(ShdSet, MadeZeroedAtEveryOrder) {
  shd_set *s = vok_shd_make(3);
  ASSERT_NE(s, nullptr);
  for (int k = 0; k < SHD_COMPONENTS; k++) {
    EXPECT_EQ(vok_shd_order(s, k), 3);
    // Order 3 gives (3 + 1)^2 = 16 coefficients in every component, all expected to start at zero.
    for (int i = 0; i < 16; i++) EXPECT_EQ(vok_shd_alm(s, k)[i], 0.0);
  }
  // An index outside the components reports order -1 and a null coefficient array instead of
  // reading past the set.
  EXPECT_EQ(vok_shd_order(s, 7), -1);
  EXPECT_EQ(vok_shd_alm(s, -1), nullptr);
  vok_shd_free(s);
  vok_shd_free(nullptr);
}

TEST(ShdSet, DegreeNormAndMagnitude) {
  shd_set *s = vok_shd_make(2);
  // Degree l holds indices l*l to l*l + 2l, so order 2 needs 9 values.
  std::vector<double> a(9, 0.0);
  a[0] = 2.0;                      // (0, 0)
  a[1] = 3.0, a[3] = 4.0;          // degree 1: (1, -1), (1, 1)
  a[4] = 1.0;                      // degree 2
  vok_shd_set(s, 1, 2, a.data());
  EXPECT_DOUBLE_EQ(vok_shd_ri(s, 1, 0), 2.0);
  // The degree-1 norm is sqrt(3^2 + 0 + 4^2) = 5.
  EXPECT_DOUBLE_EQ(vok_shd_ri(s, 1, 1), 5.0);
  EXPECT_EQ(vok_shd_ri(s, 1, 3), 0.0);
  EXPECT_EQ(vok_shd_ri(s, 1, -1), 0.0);
  // Magnitude up to degree 1 sums squares 4 + 9 + 16 = 29; a degree above the order counts all
  // nine, adding 1 for 30.
  EXPECT_DOUBLE_EQ(vok_shd_mag(s, 1, 1), std::sqrt(29.0));
  EXPECT_DOUBLE_EQ(vok_shd_mag(s, 1, 9), std::sqrt(30.0));  // above the order: all of it
  vok_shd_free(s);
}

TEST(ShdSet, SettingAboveTheSetOrderKeepsEveryValue) {
  int64_t before = vok_vm_total();
  shd_set *s = vok_shd_make(2);
  std::vector<double> a(25);
  for (int i = 0; i < 25; i++) a[i] = i + 1;
  // Order 4 needs 25 values, so the component must grow past its made size.
  vok_shd_set(s, 0, 4, a.data());  // N + 2
  EXPECT_EQ(vok_shd_order(s, 0), 4);
  for (int i = 0; i < 25; i++) EXPECT_EQ(vok_shd_alm(s, 0)[i], i + 1);
  vok_shd_set(s, 2, 1, a.data());  // below N: a zeroed full-size array
  EXPECT_EQ(vok_shd_alm(s, 2)[3], 4.0);
  EXPECT_EQ(vok_shd_alm(s, 2)[8], 0.0);
  // Order -1 leaves the component empty but its array still readable.
  vok_shd_set(s, 3, -1, a.data());
  EXPECT_EQ(vok_shd_order(s, 3), -1);
  EXPECT_EQ(vok_shd_alm(s, 3)[0], 0.0);
  vok_shd_reset(s, 0);
  EXPECT_EQ(vok_shd_order(s, 0), -1);
  EXPECT_EQ(vok_shd_alm(s, 0)[24], 0.0);  // the whole larger array is cleared
  vok_shd_reset(s, -1);
  for (int k = 0; k < SHD_COMPONENTS; k++) EXPECT_EQ(vok_shd_order(s, k), -1);
  vok_shd_free(s);
  // The total matching the level before shows the grown component was freed.
  EXPECT_EQ(vok_vm_total(), before);
}
