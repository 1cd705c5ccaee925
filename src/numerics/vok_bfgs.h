// Bounded quasi-Newton (BFGS) minimiser of up to six parameters.
//
// bfgs_solver minimises a caller's objective over a box [lower, upper],
// with forward-difference gradients (step 0.01), an inverse-Hessian estimate
// updated by the BFGS formula, and a short line search by halving and
// parabolic interpolation. Every point it evaluates is first clamped into
// the box. The docking refinement polishes a solution's energy with it over
// three rotation angles and three translations, two iterations at a time.
//
// No heap memory: the work arrays are fixed at six parameters, so n must lie
// in 1..6. The solver keeps no state between calls; the objective may keep
// its own.
#pragma once

// The objective: n parameters in x; iteration is 0 for the evaluations
// before the first iteration and the current iteration number (from 1) after.
typedef double (*bfgs_objective)(int n, const double *x, int iteration);

enum { BFGS_MAX_PARAMETERS = 6 };

// Minimises objective from start within [lower, upper] for at most
// max_iterations BFGS iterations (0 or less evaluates the clamped start
// only); typical_step[i] is the expected size of a useful change of
// parameter i and scales the first inverse Hessian. Stops early when a step
// is worse everywhere along the line, or moves the point by less than
// tolerance (Euclidean length). Writes the final point into result and
// returns its objective value. n outside 1..6 is reported through vok_err
// and returns 0 with result unchanged.
double bfgs_solver(bfgs_objective objective, int n, int max_iterations, const double *start, const double *lower,
                   const double *upper, const double *typical_step, double *result, double tolerance);
