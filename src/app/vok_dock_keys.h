// The docking parameters that need more than storing a value: what the
// commands for the sample counts, the correlation type and the number of
// solutions do to the docking settings `ds`, and what the matching kind does
// to the matching settings `ss`.
//
// Angular sampling of the receptor (role 0) or the ligand (role 1): a
// sample count n names a point set; its spacing is the step (degrees), the
// pole set nearest that spacing the sample count, and the FFT size the one
// of the nearest tabulated step.
#pragma once

#include "vok_search_settings.h"

enum { DOCK_SAMPLES_CAP = 1280, ROLE_TWIST = 2 };

// Caps n at 1280 and sets the role's step, sample count and FFT size from
// the point set of n; prints "Receptor step size: %.2lf deg. B=%d, M=%d,
// T=%d.\n" (or "Ligand ..."). A count that names no point set has spacing 0
// and so takes the finest set.
void docking_samples(int role, int n);
// The same for either block (ds or ss), with n capped at cap when cap is
// above 0. Returns the step in degrees.
double angular_samples(search_params *p, int role, int n, int cap);
// From a step in degrees, clamped to [5.5, 30]: the role's step, the pole
// set nearest it and its FFT size, with the message of angular_samples.
// Role 2, the twist, has no point set: its step is clamped to [2, 30], its
// sample count is twice the FFT size, and it prints "Twist step size: %.2lf
// deg. B=%d, M=%d.\n". Returns the step kept.
double angular_stepsize(search_params *p, int role, double degrees);
// The fixed twist sampling that the twist sample-count commands set: 64
// samples, FFT size 32, a step of 5.6 degrees; prints the twist message.
void twist_samples(search_params *p);
// Sets the correlation type and says which: 0 shape only, 1
// electrostatics, 2 old and 3 new probe potentials, 4 PIPER potentials.
void docking_correlation(int type);
// Sets the matching kind (0 shape density, 1 shape + skin, 2 charge density,
// 3 potential, 4 test) and with it the matching correlation: electrostatic
// for the charge and potential kinds, else shape only.
void matching_search_mode(int m);
// Sets the number of solutions kept, at least 1.
void max_docking_solutions(int n);
