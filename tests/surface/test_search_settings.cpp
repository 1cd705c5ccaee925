// Search settings and general settings: the start values of the docking and
// matching blocks field by field, the record's layout, and the start of the
// general settings the surface code reads.
#include "../runtime/vok_capture.h"
#include "vok_general_state.h"
#include "vok_search_settings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// Checks the start values and layout of the search settings records and the general settings. Two
// tables list each field of search_params by member pointer with its docking and matching default.
// expect_defaults compares any record against them. The same tables fix the expected byte offsets,
// so adding a field means adding a row in record order. The tests also write to the global blocks
// ds, ss and gs, which vok_search_settings_init and vok_general_state_init must put back.
const double kPi = 3.141592653589793;

// Expected start values, docking then matching, in record order.
struct int_row {
  const char *name;
  // A pointer to member lets one row name the field for reading values and for measuring its
  // offset.
  int search_params::*field;
  int docking, matching;
};
struct double_row {
  const char *name;
  double search_params::*field;
  double docking, matching;
};

const int_row kInts[] = {
    {"max_solutions", &search_params::max_solutions, 2000, 50},
    {"problem_type", &search_params::problem_type, 0, 1},
    {"electrostatics", &search_params::electrostatics, 0, 0},
    {"threefold_hack", &search_params::threefold_hack, 0, 0},
    {"main_scan", &search_params::main_scan, 18, 6},
    {"main_search", &search_params::main_search, 25, 12},
    {"harmonic_order", &search_params::harmonic_order, 12, 0},
    {"fft_type", &search_params::fft_type, 3, 1},
    {"search_mode", &search_params::search_mode, 0, 0},
    {"refine", &search_params::refine, 0, 0},
    {"spare", &search_params::spare, 0, 0},
    {"receptor_samples", &search_params::receptor_samples, 812, 92},
    {"ligand_samples", &search_params::ligand_samples, 812, 162},
    {"alpha_samples", &search_params::alpha_samples, 64, 64},
    {"receptor_bandlimit", &search_params::receptor_bandlimit, 24, 8},
    {"ligand_bandlimit", &search_params::ligand_bandlimit, 24, 12},
    {"alpha_bandlimit", &search_params::alpha_bandlimit, 32, 32},
    {"r12_range", &search_params::r12_range, 40, 10},
    {"r12_substeps", &search_params::r12_substeps, 2, 0},
    {"restraint_enable", &search_params::restraint_enable, 0, 0},
};

const double_row kDoubles[] = {
    {"receptor_stepsize", &search_params::receptor_stepsize, 7.5, 45.0},
    {"ligand_stepsize", &search_params::ligand_stepsize, 7.5, 15.0},
    {"alpha_stepsize", &search_params::alpha_stepsize, 5.5, 5.6},
    {"restraint_energy", &search_params::restraint_energy, 25.0, 0.0},
    {"restraint_distance", &search_params::restraint_distance, 2.0, 0.0},
    {"r12_step", &search_params::r12_step, 0.75, 0.25},
    {"separation", &search_params::separation, 0.0, 0.0},
    {"grid_size", &search_params::grid_size, 0.6, 0.6},
    {"potential_grid_size", &search_params::potential_grid_size, 0.8, 0.8},
    {"grid_margin", &search_params::grid_margin, 35.0, 35.0},
    {"receptor_range_angle", &search_params::receptor_range_angle, kPi, kPi},
    {"ligand_range_angle", &search_params::ligand_range_angle, kPi, kPi},
    {"twist_range_angle", &search_params::twist_range_angle, 2 * kPi, 2 * kPi},
};

void expect_defaults(const search_params &p, bool docking) {
  // The row name is streamed into each failure so that a mismatch names its field; exact equality
  // holds because the literals are the same on both sides.
  for (const int_row &r : kInts) EXPECT_EQ(p.*r.field, docking ? r.docking : r.matching) << r.name;
  for (const double_row &r : kDoubles) EXPECT_EQ(p.*r.field, docking ? r.docking : r.matching) << r.name;
}

// Offset of a field from the start of a value-initialized static record; one overload per field
// type, since the tables hold int and double member pointers separately.
size_t offset(int search_params::*f) {
  static const search_params p{};
  return (size_t)((const char *)&(p.*f) - (const char *)&p);
}
size_t offset(double search_params::*f) {
  static const search_params p{};
  return (size_t)((const char *)&(p.*f) - (const char *)&p);
}

}  // namespace

TEST(SearchSettings, BlocksHoldTheirDefaultsFromTheStart) {
  // Before any init: the blocks are usable by code that runs first.
  {
    // Scoped in its own block so the "ds" trace is dropped before the "ss" checks run.
    SCOPED_TRACE("ds");
    expect_defaults(ds, true);
  }
  SCOPED_TRACE("ss");
  expect_defaults(ss, false);
}

TEST(SearchSettings, DefaultsFillEitherKind) {
  search_params p;
  // Filling with 0x5a makes every field nonzero garbage first, so any field the call fails to set
  // shows up.
  memset(&p, 0x5a, sizeof p);
  ASSERT_EQ(vok_search_defaults(&p, SEARCH_DOCKING), 0);
  expect_defaults(p, true);
  // Matching over a docking-filled record: each field must be overwritten, not only those left at
  // zero.
  ASSERT_EQ(vok_search_defaults(&p, SEARCH_MATCHING), 0);
  expect_defaults(p, false);
}

TEST(SearchSettings, InitPutsChangedBlocksBack) {
  // Both an int and a double field are changed in each block, so init must restore both kinds.
  ds.max_solutions = 7, ds.grid_margin = 1.0;
  ss.fft_type = 5, ss.r12_step = 9.0;
  vok_search_settings_init();
  expect_defaults(ds, true);
  expect_defaults(ss, false);
}

TEST(SearchSettings, UnknownKindIsAnError) {
  message_capture cap;
  search_params p{};
  // Kind 2 is neither docking nor matching; the record, value-initialized to zeros, must stay
  // unchanged.
  EXPECT_EQ(vok_search_defaults(&p, 2), -1);
  EXPECT_NE(cap.text().find("*Error* "), std::string::npos);
  EXPECT_EQ(p.max_solutions, 0);  // left alone
}

// The record is plain data whose field order is part of its meaning: 32-bit
// integers first, then doubles, in the order of the tables above.
TEST(SearchSettings, FieldsLieInRecordOrderIntsFirst) {
  // Running byte position: 20 ints end at 80, which is a multiple of 8, so the 13 doubles follow
  // with no padding and end at 184.
  size_t at = 0;
  for (const int_row &r : kInts) {
    EXPECT_EQ(offset(r.field), at) << r.name;
    at += sizeof(int);
  }
  for (const double_row &r : kDoubles) {
    EXPECT_EQ(offset(r.field), at) << r.name;
    at += sizeof(double);
  }
  // The total must equal the last offset, so there are no trailing or hidden fields.
  EXPECT_EQ(sizeof(search_params), at);
  EXPECT_EQ(sizeof(int), 4u);
}

TEST(GeneralState, StartValuesAndInit) {
  // A value-initialized record gives the all-zero reference for mesh_ramps.
  const general_state zero{};
  // Fields are set away from their start values first, so that init is seen to reset them.
  gs.projection_scale = 3.0f, gs.harmonic_order = 30, gs.harmonic_spare = 4;
  gs.mesh_ramps[5].max = 2.0;
  vok_general_state_init();
  EXPECT_EQ(gs.projection_scale, 1.0f);
  EXPECT_EQ(gs.harmonic_order, 12);
  EXPECT_EQ(gs.harmonic_spare, 0);
  // The ramps are made by the application; until then they are empty.
  EXPECT_EQ(memcmp(gs.mesh_ramps, zero.mesh_ramps, sizeof zero.mesh_ramps), 0);
}
