// The surface colour ramps: made at start-up, copied out, fitted to the data.
#include "vok_surface_ramps.h"

#include "vok_general_state.h"
#include "vok_molecule.h"

#include <cmath>

static const double kPi = 3.14159265358979323846;

// Titles of the property ramps 1..4; ramp 0 is the classic ramp.
static const char *const kTitles[GS_N_SURFACE_RAMPS - 1] = {
    "MEP (KCal/mol)", "IEL (KCal/mol)", "EAL (KCal/mol)", "ALPHA (A^3)",
};

static void no_hook(const colour_ramp *) {}
static sramp_changed_hook changed = no_hook;

// Slot s (0 receptor, 1 ligand) is chosen by a scope equal to s or negative.
static bool in_scope(int s) { return gs.poly_scope < 0 || gs.poly_scope == s; }

// Widens [lo, hi] with the range of property component k (1..4) of the
// chosen slots' harmonic surfaces. A build clears the record, so only the
// component a surface was last coloured by holds a range; a surface coloured
// otherwise holds (0, 0) for k, which is no data and is passed over (the keys
// cannot tell: the drawing refits the ramp before it stores them).
static void widen_by_component(int k, double *lo, double *hi) {
  molecule_slot *slots = vok_molecule_slots();
  if (!slots) return;
  for (int s = 0; s < 2; s++) {
    const gsurface_record &r = slots[s].gsurface;
    const double *range = r.ranges[k - 1];
    if (!in_scope(s) || !slots[s].loaded || (range[0] == 0.0 && range[1] == 0.0)) continue;
    *lo = std::fmin(*lo, range[0]);
    *hi = std::fmax(*hi, range[1]);
  }
}

void vok_make_sramps(void) {
  vok_ramp_make_table(gs.surface_ramps, GS_N_SURFACE_RAMPS, kTitles);
  gs.surface_ramp_type = 0;
}

colour_ramp *vok_get_sramp(colour_ramp *out, int n) {
  return vok_ramp_table_get(out, gs.surface_ramps, GS_N_SURFACE_RAMPS, gs.surface_ramp_type, n);
}

void vok_rescale_sramp(int n) {
  if (n < 0 || n >= GS_N_SURFACE_RAMPS) return;
  double lo = 1e30, hi = -1e30;
  if (n == 0)
    lo = 0.0, hi = kPi;
  else
    widen_by_component(n, &lo, &hi);
  if (vok_ramp_fit(&gs.surface_ramps[n], lo, hi) && n == gs.surface_ramp_type) {
    colour_ramp copy = gs.surface_ramps[n];
    changed(&copy);
  }
}

void vok_set_sramp_hook(sramp_changed_hook hook) { changed = hook ? hook : no_hook; }
