// The ramp tables of the general settings fitted to their data, and ramps
// whose ends a user set equal or out of order, without drawing. Expected
// values are worked by hand: a fitted ramp over lo..hi with band fraction
// 0.15 has its band at the middle +/- 0.15 (hi - lo) / 2; table ramps run
// red (1, 0, 0), grey (0.9, 0.9, 0.9), blue (0, 0, 1); a packed colour is
// A<<24 | B<<16 | G<<8 | R with each channel 255 times its value, truncated.
#include "vok_general_state.h"
#include "vok_mesh_ramps.h"
#include "vok_molecule.h"
#include "vok_ramp.h"
#include "vok_surface_ramps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

int told = 0;
colour_ramp told_ramp;
void tell(const colour_ramp *r) { told++, told_ramp = *r; }

struct ramp_tables : ::testing::Test {
  molecule_slot *slots = vok_molecule_slots();
  float values[1] = {0};
  void SetUp() override {
    ASSERT_NE(slots, nullptr);
    vok_general_state_init();
    vok_make_mramps();
    vok_make_sramps();
    vok_set_mramp_hook(tell);
    told = 0;
  }
  void TearDown() override {
    vok_set_mramp_hook(nullptr);
    for (int s = 0; s < 2; s++) {
      for (float *&v : slots[s].surfaces[SURFACE_SHOWN].values) v = nullptr;
      slots[s].loaded = 0;
    }
  }
  // The receptor's displayed surface holds property p over lo..hi.
  void receptor_data(int p, float lo, float hi) {
    msurface_record &r = slots[0].surfaces[SURFACE_SHOWN];
    slots[0].loaded = 1;
    r.values[p] = values;
    r.ranges[p][0] = lo, r.ranges[p][1] = hi;
  }
};

}  // namespace

// Mesh ramp 1 (the potential) fitted to the receptor's data -2..3, then the
// data moved: at 0.001 or less at both ends the ramp keeps a band set by
// hand; beyond, it is fitted anew, and the hook hears of it only when the
// ramp is the current one.
TEST_F(ramp_tables, MeshRefitTellsTheHookOfTheCurrentRamp) {
  struct {
    const char *name;
    float dlo, dhi;
    bool refit;
  } cases[] = {
      {"unchanged", 0, 0, false},
      {"both ends 0.001 off", 0.0009f, -0.0009f, false},
      {"low end beyond", 0.002f, 0, true},
      {"high end beyond", 0, -0.002f, true},
  };
  for (int current : {1, 0}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      gs.mesh_ramp_type = current;
      receptor_data(MSURF_POTENTIAL, -2, 3);
      vok_rescale_mramp(1);
      vok_ramp_range(&gs.mesh_ramps[1], -2, 3, 0.5);  // a band set by hand
      told = 0;
      receptor_data(MSURF_POTENTIAL, -2 + c.dlo, 3 + c.dhi);
      vok_rescale_mramp(1);
      const colour_ramp &r = gs.mesh_ramps[1];
      double span = (3.0 + c.dhi) - (-2.0 + c.dlo);
      EXPECT_NEAR(r.band_high - r.band_low, c.refit ? 0.15 * span : 2.5, 1e-6);
      EXPECT_EQ(told, c.refit && current == 1 ? 1 : 0);
      if (told) {
        EXPECT_EQ(std::memcmp(&told_ramp, &r, sizeof r), 0);
      }
    }
  }
}

// With no slot holding the data, a property ramp takes the empty start
// range, ordered: -1e30..1e30 with its band at +/- 0.15e30, and colours
// every finite value soundly. Ramp 0 stays on the polar angle.
TEST_F(ramp_tables, NoDataGivesTheEmptyRangeOrdered) {
  for (int k = 1; k < GS_N_MESH_RAMPS; k++) vok_rescale_mramp(k);
  for (int k = 1; k < GS_N_SURFACE_RAMPS; k++) vok_rescale_sramp(k);
  vok_rescale_mramp(0);
  vok_rescale_sramp(0);
  const colour_ramp *ramps[] = {&gs.mesh_ramps[1], &gs.mesh_ramps[5], &gs.surface_ramps[1], &gs.surface_ramps[4]};
  for (const colour_ramp *r : ramps) {
    SCOPED_TRACE(r->name);
    EXPECT_EQ(r->min, -1e30);
    EXPECT_EQ(r->max, 1e30);
    EXPECT_NEAR(r->band_low, -0.15e30, 1e15);
    EXPECT_NEAR(r->band_high, 0.15e30, 1e15);
    // The middle is grey: 0.9 * 255 = 229.5, truncated.
    EXPECT_EQ((unsigned)vok_ramp_value(r, 1.0, 0.0), 0xffe5e5e5u);
    EXPECT_EQ((unsigned)vok_ramp_value(r, 1.0, -1e31), 0xff0000ffu);
    EXPECT_EQ((unsigned)vok_ramp_value(r, 1.0, 1e31), 0xffff0000u);
  }
  EXPECT_EQ(gs.mesh_ramps[0].min, 0.0);
  EXPECT_DOUBLE_EQ(gs.surface_ramps[0].max, 3.14159265358979323846);
}

// Ramp ends set by hand (minimum, band low, band high, maximum) that are
// equal or out of order colour without dividing by zero.
TEST(HandSetRamps, EqualOrOutOfOrderEndsColourSoundly) {
  struct {
    const char *name;
    double ends[4];
    double value;
    unsigned int rgba;
  } cases[] = {
      // All four equal: red below, blue at and above.
      {"equal, below", {1, 1, 1, 1}, 0.5, 0xff0000ffu},
      {"equal, at", {1, 1, 1, 1}, 1.0, 0xffff0000u},
      {"equal, above", {1, 1, 1, 1}, 2.0, 0xffff0000u},
      // Reversed: below the maximum everything lies below the minimum.
      {"reversed, below max", {5, 4, 3, 2}, 0.0, 0xff0000ffu},
      {"reversed, between", {5, 4, 3, 2}, 2.5, 0xffff0000u},
      // Band edges crossed (low 2 above high 1), max 3: 1.5 blends upward
      // with t = (1.5 - 1) / (3 - 1) = 0.25 of blue: (0.675, 0.675, 0.925)
      // -> 172, 172, 235.
      {"crossed band, upper blend", {0, 2, 1, 3}, 1.5, 0xffebacacu},
      // 0.5 blends downward with t = (0.5 - 2) / (0 - 2) = 0.75 of red:
      // (0.975, 0.225, 0.225) -> 248, 57, 57.
      {"crossed band, lower blend", {0, 2, 1, 3}, 0.5, 0xff3939f8u},
  };
  colour_ramp base;
  vok_ramp_make_table(&base, 1, nullptr);
  for (const auto &c : cases) {
    colour_ramp r = base;
    r.min = c.ends[0], r.band_low = c.ends[1], r.band_high = c.ends[2], r.max = c.ends[3];
    EXPECT_EQ((unsigned)vok_ramp_value(&r, 1.0, c.value), c.rgba) << c.name;
  }
}
