// The mesh colour ramps: made at start-up, copied out, fitted to the data.
#include "vok_mesh_ramps.h"

#include "vok_general_state.h"
#include "vok_molecule.h"

#include <cmath>

static const double kPi = 3.14159265358979323846;

// Titles of the property ramps 1..5; ramp 0 is the classic ramp.
static const char *const kTitles[GS_N_MESH_RAMPS - 1] = {
    "Potential (mV)", "Charge Density (e/A^3)", "Probe 1 (KJ/mol)", "Probe 2 (KJ/mol)", "Probe 3 (KJ/mol)",
};

static void no_hook(const colour_ramp *) {}
static mramp_changed_hook changed = no_hook;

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
  vok_ramp_make_table(gs.mesh_ramps, GS_N_MESH_RAMPS, kTitles);
  gs.mesh_ramp_type = 0;
}

colour_ramp *vok_get_mramp(colour_ramp *out, int n) {
  return vok_ramp_table_get(out, gs.mesh_ramps, GS_N_MESH_RAMPS, gs.mesh_ramp_type, n);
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
  if (vok_ramp_fit(&gs.mesh_ramps[n], lo, hi) && n == gs.mesh_ramp_type) {
    colour_ramp copy = gs.mesh_ramps[n];
    changed(&copy);
  }
}

void vok_set_mramp_hook(mramp_changed_hook hook) { changed = hook ? hook : no_hook; }
