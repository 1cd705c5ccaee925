// The mesh colour ramps: made at start-up, copied out, fitted to the data.
#include "vok_mesh_ramps.h"

#include "vok_general_state.h"
#include "vok_molecule.h"

#include <cmath>

static const double kPi = 3.14159265358979323846;

static const double kLow[3] = {1.0, 0.0, 0.0};
static const double kMid[3] = {0.9, 0.9, 0.9};
static const double kHigh[3] = {0.0, 0.0, 1.0};

struct mramp_row {
  const char *title;
  double a, b, fraction;
};

static const mramp_row kRamps[GS_N_MESH_RAMPS] = {
    {"Classic", 0.0, kPi, 0.5},
    {"Potential (mV)", -1.0, 1.0, 0.15},
    {"Charge Density (e/A^3)", -1.0, 1.0, 0.15},
    {"Probe 1 (KJ/mol)", -1.0, 1.0, 0.15},
    {"Probe 2 (KJ/mol)", -1.0, 1.0, 0.15},
    {"Probe 3 (KJ/mol)", -1.0, 1.0, 0.15},
};

// Slot s (0 receptor, 1 ligand) is chosen by a scope equal to s or negative.
static bool in_scope(int s) { return gs.mesh_scope < 0 || gs.mesh_scope == s; }

// Widens [lo, hi] with property p of the chosen slots' displayed surfaces.
static void widen_by_property(int p, double *lo, double *hi) {
  molecule_slot *slots = vok_molecule_slots();
  if (!slots) return;
  for (int s = 0; s < 2; s++) {
    const msurface_record &r = slots[s].surfaces[SURFACE_SHOWN];
    if (!in_scope(s) || !slots[s].loaded || !r.values[p]) continue;
    *lo = std::fmin(*lo, (double)r.ranges[p][0]);
    *hi = std::fmax(*hi, (double)r.ranges[p][1]);
  }
}

void vok_make_mramps(void) {
  for (int k = 0; k < GS_N_MESH_RAMPS; k++) {
    const mramp_row &r = kRamps[k];
    vok_ramp_make(&gs.mesh_ramps[k], r.title, kLow, kMid, kHigh, r.a, r.b, r.fraction);
  }
  gs.mesh_ramp_type = 0;
}

colour_ramp *vok_get_mramp(colour_ramp *out, int n) {
  int current = gs.mesh_ramp_type >= 0 && gs.mesh_ramp_type < GS_N_MESH_RAMPS ? gs.mesh_ramp_type : 0;
  if (n == -2) vok_ramp_reset(&gs.mesh_ramps[current]);
  if (n < 0) n = current;
  if (n >= GS_N_MESH_RAMPS) n = 0;
  *out = gs.mesh_ramps[n];
  return out;
}

void vok_rescale_mramp(int n) {
  if (n < 0 || n >= GS_N_MESH_RAMPS) return;
  // With no surface holding the property the range stays at its empty
  // start (1e30, -1e30); vok_ramp_range orders the ends.
  double lo = 1e30, hi = -1e30;
  if (n == 0)
    lo = 0.0, hi = kPi;
  else
    widen_by_property(n - 1, &lo, &hi);
  colour_ramp *ramp = &gs.mesh_ramps[n];
  if (std::fabs(ramp->min - lo) <= 0.001 && std::fabs(ramp->max - hi) <= 0.001) return;
  vok_ramp_range(ramp, lo, hi, 0.15);
}
