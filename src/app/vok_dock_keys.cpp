// The docking parameters that need more than storing a value.
#include "vok_dock_keys.h"

#include "vok_log.h"
#include "vok_platonic.h"
#include "vok_search_params.h"
#include "vok_search_settings.h"

#include <cmath>

static const double kDegrees = 180.0 / M_PI;

// The three numbers of a rotational axis, and what they print: B is the FFT
// size, M twice it, T the size of the point set.
static void set_axis(search_params *p, int role, double step, int samples, int bandlimit) {
  static const char *const kName[] = {"Receptor", "Ligand", "Twist"};
  if (role == 0) {
    p->receptor_stepsize = step, p->receptor_samples = samples, p->receptor_bandlimit = bandlimit;
  } else if (role == 1) {
    p->ligand_stepsize = step, p->ligand_samples = samples, p->ligand_bandlimit = bandlimit;
  } else {
    p->alpha_stepsize = step, p->alpha_samples = samples, p->alpha_bandlimit = bandlimit;
    vok_msg("Twist step size: %.2lf deg. B=%d, M=%d.\n", step, bandlimit, samples);
    return;
  }
  vok_msg("%s step size: %.2lf deg. B=%d, M=%d, T=%d.\n", kName[role], step, bandlimit,
          2 * bandlimit, samples);
}

double angular_samples(search_params *p, int role, int n, int cap) {
  if (cap > 0 && n > cap) n = cap;
  setup_platonic();
  double angle = platonic_angle(n);
  set_axis(p, role, angle * kDegrees, platonic_resolution(angle), vok_fft_bandlimit(angle));
  return angle * kDegrees;
}

void docking_samples(int role, int n) { angular_samples(&ds, role, n, DOCK_SAMPLES_CAP); }

double angular_stepsize(search_params *p, int role, double degrees) {
  double lo = role == ROLE_TWIST ? 2.0 : 5.5;
  // Written so that a step that is not a number takes the finest one.
  double step = !(degrees >= lo) ? lo : degrees > 30.0 ? 30.0 : degrees;
  double angle = step / kDegrees;
  int bandlimit = vok_fft_bandlimit(angle);
  if (role == ROLE_TWIST) {
    set_axis(p, role, step, 2 * bandlimit, bandlimit);
  } else {
    setup_platonic();
    set_axis(p, role, step, platonic_resolution(angle), bandlimit);
  }
  return step;
}

void twist_samples(search_params *p) { set_axis(p, ROLE_TWIST, 5.6, 64, 32); }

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
