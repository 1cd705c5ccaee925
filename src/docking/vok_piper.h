// Pair-potential term weights.
//
// The module owns piper_weights, the eight term weights that come with the
// pair-potential correlation type (correlation type 4). They start as
// 1, 1, 0, 0, 1, 1, 1, 1 and live for the whole program; the user sets the
// first four through the application state, the last four are always 1. No
// search reads them yet.
#pragma once

// Stores w0 .. w3 in entries 0 .. 3, sets entries 4 .. 7 to 1 and says
// "Setting piper_weights[0] = %.3lf\n" with w0. Cannot fail.
void set_piper_weights(double w0, double w1, double w2, double w3);

// The eight weights, read-only.
const double *vok_piper_weights(void);
