// The docking parameters that need more than storing a value.
#include "vok_dock_keys.h"

#include "vok_log.h"
#include "vok_platonic.h"
#include "vok_search_params.h"
#include "vok_search_settings.h"

#include <cmath>

static const double kDegrees = 180.0 / M_PI;

void docking_samples(int role, int n) {
  if (n > DOCK_SAMPLES_CAP) n = DOCK_SAMPLES_CAP;
  setup_platonic();
  double angle = platonic_angle(n);
  double step = angle * kDegrees;
  int samples = platonic_resolution(angle);
  int bandlimit = vok_fft_bandlimit(angle);
  if (role == 0) {
    ds.receptor_stepsize = step, ds.receptor_samples = samples, ds.receptor_bandlimit = bandlimit;
    vok_msg("Receptor step size: %.2lf deg. B=%d, M=%d, T=%d.\n", step, bandlimit, 2 * bandlimit,
            samples);
  } else {
    ds.ligand_stepsize = step, ds.ligand_samples = samples, ds.ligand_bandlimit = bandlimit;
    vok_msg("Ligand step size: %.2lf deg. B=%d, M=%d, T=%d.\n", step, bandlimit, 2 * bandlimit,
            samples);
  }
}

void docking_correlation(int type) {
  static const char *const kSaid[] = {
      "Docking with shape only.\n", "Docking with electrostatics.\n",
      "Docking with old probe potentials.\n", "Docking with new probe potentials.\n",
      "Docking with PIPER potentials\n"};
  ds.electrostatics = type;
  if (type >= 0 && type < (int)(sizeof kSaid / sizeof kSaid[0])) vok_msg("%s", kSaid[type]);
}

void matching_search_mode(int m) {
  ss.search_mode = m;
  ss.electrostatics = m == 2 || m == 3 ? 1 : 0;
}

void max_docking_solutions(int n) { ds.max_solutions = n < 1 ? 1 : n; }
